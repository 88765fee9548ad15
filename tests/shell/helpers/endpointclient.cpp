// An interface program as far as its start goes: it finds the endpoint of
// the program that started it in the environment and announces itself there
// with its own endpoint and process identifier ("1104 <endpoint> <pid>").
// Exit status 0 when the line was delivered, 1 when it was not, 2 without an
// endpoint in the environment.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/gui/desktop/localendpoint.h"

int main() {
  const char* endpoint = std::getenv(platform::kEndpointVariable);
  if (endpoint == nullptr || *endpoint == '\0') return 2;
  const std::string own = platform::EndpointPath("iface");
  const std::string pid = std::to_string(static_cast<long long>(::getpid()));
  return platform::SendEndpointLine(endpoint, "1104 " + own + " " + pid) ? 0 : 1;
}
