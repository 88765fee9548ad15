// Stand-in: the first-run step.
#pragma once
#include <string>
void FirstRunSetup(const std::string& ProgramFolder);
