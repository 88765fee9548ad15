// The users file maker (tools/mkusers), run as a program: the file it writes
// loads into the user manager and lets each user log on with his password
// and number; wrong use and a file that cannot be written end with their
// exit codes and leave no file behind.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/users/users.h"

namespace {

namespace fs = std::filesystem;

struct UsersRun {
  int exitCode = -1;
  std::string errors;
};

// Runs mkusers with Args; its standard error is kept.
UsersRun RunMkusers(const ScratchFolder& Folder, const std::vector<std::string>& Args) {
  const std::string errors = Folder / "errors.txt";
  // Made before the fork: the child allocates nothing before exec.
  std::vector<char*> argv{const_cast<char*>(TOLVIKA_MKUSERS)};
  for (const std::string& arg : Args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::execv(TOLVIKA_MKUSERS, argv.data());
    ::_exit(127);
  }
  UsersRun run;
  if (pid < 0) return run;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.errors = ScratchFolder::Get(errors);
  return run;
}

TEST(Mkusers, WrittenUsersLogOnWithTheirPasswords) {
  ScratchFolder folder;
  const std::string file = folder / "users.dat";
  const UsersRun run = RunMkusers(folder, {file, "anna:Tajne-1ż", "piotr:druga:12", "ewa:x:20:0x2",
                                           "ola:trzecia:::geodeta:Konto-9"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  TUserManager users;
  ASSERT_EQ(users.Load(file), kUsersOk);
  const struct {
    const char* name;
    const char* password;
    std::uint16_t user;  // 0: refused
  } cases[] = {
      {"anna", "Tajne-1ż", 1},  {"anna", "tajne-1ż", 0}, {"piotr", "druga", 12},
      {"ewa", "x", 0},  // the mask lacks the right to log on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    EXPECT_EQ(users.CheckLogon(c.name, c.password), c.user);
  }
  EXPECT_TRUE(users.UserHasRight(1, 0x40000));
  EXPECT_EQ(users.FindUser(20)->Rights(), 0x2u);
  // The bound account and its password, sealed with the user's own.
  const TUserC* ola = users.FindUser(4);  // the fourth user: number 4
  ASSERT_NE(ola, nullptr);
  EXPECT_EQ(ola->AccountName(), "geodeta");
  std::string opened;
  ASSERT_TRUE(ola->AccountPassword("trzecia", opened));
  EXPECT_EQ(opened, "Konto-9");
}

TEST(Mkusers, WrongUseAndUnwritableFileLeaveNoFile) {
  ScratchFolder folder;
  const std::string file = folder / "users.dat";
  const struct {
    const char* why;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {"no user", {file}, 2},
      {"no password field", {file, "anna"}, 2},
      {"too many fields", {file, "anna:a:1:1:k:p:x"}, 2},
      {"account password too long", {file, "anna:a:::k:" + std::string(29, 'p')}, 1},
      {"empty name", {file, ":haslo"}, 2},
      {"number not a number", {file, "anna:a:x"}, 2},
      {"reserved number", {file, "anna:a:65535"}, 1},
      {"number too big", {file, "anna:a:65536"}, 2},
      {"negative mask", {file, "anna:a:1:-1"}, 2},
      {"one name twice", {file, "anna:a", "anna:b"}, 1},
      {"name too long", {file, "abcdefghijklmnop:a"}, 1},
      {"folder missing", {folder / "brak/users.dat", "anna:a"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const UsersRun run = RunMkusers(folder, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_FALSE(run.errors.empty());
    EXPECT_FALSE(fs::exists(file));
  }
}

}  // namespace
