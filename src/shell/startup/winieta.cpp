#include "shell/startup/winieta.h"

#include "platform/gui/app/application.h"
#include "shell/startup/pictures.h"

using namespace platform;

TWinieta::TWinieta() {
  SetName("Winieta");
  SetBorderStyle(TFormBorderStyle::None);
  SetBorderIcons(0);
  SetPosition(TPosition::ScreenCenter);
  SetCaption("Tolvika");
  Image1 = Create<TImage>(this, "Image1");
  Image1->SetAlign(TAlign::Client);
  // A picture that cannot be read leaves an empty window of the standard
  // size: the start-up goes on without it.
  if (Image1->LoadFromData(tolvika_winieta_png, tolvika_winieta_png_size)) {
    SetClientWidth(Image1->PictureWidth());
    SetClientHeight(Image1->PictureHeight());
  } else {
    SetClientWidth(400);
    SetClientHeight(220);
  }
}

std::unique_ptr<TWinieta> TWinieta::ShowSplash() {
  auto splash = MakeForm<TWinieta>();
  splash->Show();
  splash->Repaint();
  // The window manager maps the window and asks for its contents: serve
  // that now, as no message loop runs before the main form exists.
  Application().ProcessMessages();
  splash->Repaint();
  return splash;
}

bool InstallProgramIcon() { return SetApplicationIcon(tolvika_icon_png, tolvika_icon_png_size); }
