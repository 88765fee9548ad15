// Stand-in: the main settings record and its reader and writer.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
// A declaration is enough for the references below; code that makes or uses one needs the full
// class.
class TIniFile;
}
struct TConfig {};
struct TPrintLayout {};
class TRemoteControl {};
class TDBId {};
// The unique_ptr lists make this record move-only and keep an entry's address unchanged while its
// list grows.
struct TMainSettings {
  TConfig Config;
  std::array<TPrintLayout, 5> Layouts;
  std::vector<std::unique_ptr<TRemoteControl>> RemoteControls;
  std::vector<std::unique_ptr<TDBId>> DBIds;
};
void ReadMainSettings(const platform::TIniFile& Ini, const platform::TIniFile& BaseIni, TMainSettings& S);
void WriteMainSettings(platform::TIniFile& Ini, const TMainSettings& S);
