// The system facts of the About window agree with what the kernel says.
#include "platform/files/sysinfo.h"

#include <sys/utsname.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(SysInfoTest, SystemNameNamesTheRunningKernel) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const std::string text = SystemNameAndVersion();
  EXPECT_NE(text.find(u.release), std::string::npos) << text;
}

TEST(SysInfoTest, PhysicalMemoryIsTheKernelsTotal) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  while (meminfo >> key) {
    if (key == "MemTotal:") {
      meminfo >> kb;
      break;
    }
    meminfo.ignore(1 << 20, '\n');
  }
  ASSERT_GT(kb, 0u);
  EXPECT_EQ(PhysicalMemoryBytes() / 1024, kb);
}

}  // namespace
