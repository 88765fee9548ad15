// Work split into parts that run at once on threads of their own.
//
// Threads: RunInParts may be called from any thread; Part runs on that
// thread and on helper threads made for the call and joined before it
// returns, so Part may use whatever the caller holds.
#pragma once

#include <functional>

// Runs Part(0) .. Part(Parts - 1), each on a thread of its own, Part(0) on
// the calling thread (as any part no thread could be made for). Returns
// when all have ended; the first error a part raised is raised then.
void RunInParts(int Parts, const std::function<void(int)>& Part);
