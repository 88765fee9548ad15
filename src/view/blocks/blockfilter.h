// The layer filter of the block commands (selecting elements into the
// active block, or out of it, by a filter): the view asks for it here; the
// application shell, which owns the filter window and the filter plug-ins,
// installs the maker at program start.
//
// GUI thread only. The maker's filter belongs to the caller.
#pragma once

#include <functional>
#include <memory>

#include "layers/tree/layerfilter.h"

// Makes the filter and shows its window; raises EAbort (a silent end of the
// command) when the window is cancelled.
using TLayerFiltrBlockMaker = std::function<std::unique_ptr<TLayerFiltrI>()>;
void SetLayerFiltrBlockMaker(TLayerFiltrBlockMaker Maker);

// The block filter, its window answered; EAbort when it was cancelled,
// EInternalError when no maker is installed.
std::unique_ptr<TLayerFiltrI> MakeLayerFiltrBlock();
