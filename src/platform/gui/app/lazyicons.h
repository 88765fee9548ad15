// The application's style with its standard icons made when first shown.
//
// The toolkit's widgets ask the style for standard icons as they are made
// (a menu bar for its overflow button, a document window for its window
// icon), and the style reads those icons' pictures at once: it probes the
// picture files' format, which loads every image format plug-in of the
// toolkit into a fresh process, and decodes each picture in three sizes.
// Most of these icons are never shown in a session. This style is the one
// the toolkit would have chosen, unchanged in every drawing; it only hands
// out standard icons that ask the style underneath for their pictures the
// first time anything reads them (a paint, a size, a pixmap).
//
// GUI thread only: installed once by the application's creation; the
// application owns the style, each icon owns its engine.
#pragma once

namespace platform {

// Puts the application's chosen style (by its name) under the deferring
// style. Once, after the application object exists.
void InstallLazyIconStyle();

}  // namespace platform
