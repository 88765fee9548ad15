/*
 * Answers false at once, leaving the tree and the services untouched.
 */
#include "shell/creatorwnd.h"

bool RunCreator(platform::TComponent*, platform::TTreeView&, platform::TTreeNode*, const TCreatorServices&) {
  return false;
}
