// Stand-in: the About window.
#pragma once
class TAboutDialog {
public:
  bool Execute();
};
