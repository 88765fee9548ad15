// The reporter that the scripted responder and the tests' helpers hand their
// failures to: each one a non-fatal failure of the running test.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline void Fail(const std::string& failure) { ADD_FAILURE() << failure; }
