// Stand-in: the splash window.
#pragma once
#include <memory>
class TWinieta {
public:
  static std::unique_ptr<TWinieta> ShowSplash();
};
