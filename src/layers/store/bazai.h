// What a layer file needs of the database it belongs to: the user number it
// stamps into new, changed and archived records, and the two rights it
// tests. The layer database implements it; tests give their own.
//
// Used by the thread that uses the layer file; the file does not own it.
#pragma once

#include <cstdint>
#include <vector>

class ILayerBase {
public:
  virtual ~ILayerBase() = default;
  virtual std::uint16_t UserNumber() const = 0;
  // Sets the number stamped from now on (an import for modification stamps
  // its records with a pseudo-user and then gives the logged-on user back).
  // Base: a base whose user is fixed keeps it (TLayerUserScope refuses it).
  virtual void SetUserNumber(std::uint16_t) {}
  // True when the user lacks the right to modify layers (0x10000).
  virtual bool IsReadOnly() const = 0;
  // True when the user has the right to export (0x40000).
  virtual bool CanExport() const = 0;
};

// Rights of the layer store, as the user manager knows them.
inline constexpr std::uint32_t kRightModifyLayers = 0x10000;
inline constexpr std::uint32_t kRightExport = 0x40000;

// The rights of a user looked up in the program's user manager; an unknown
// user passes every test.
class TUserLayerBase : public ILayerBase {
public:
  explicit TUserLayerBase(std::uint16_t user) : user_(user) {}
  std::uint16_t UserNumber() const override { return user_; }
  void SetUserNumber(std::uint16_t user) override { user_ = user; }
  bool IsReadOnly() const override;
  bool CanExport() const override;

private:
  std::uint16_t user_;
};

// Stamps the records written through bases with user while it lives, and
// gives each base the number it had before on every way out, exceptions
// included. A base added twice is set once. Owns nothing; the bases outlive
// it. The thread that writes the layer files.
class TLayerUserScope {
public:
  explicit TLayerUserScope(std::uint16_t user) : user_(user) {}
  ~TLayerUserScope() { Restore(); }
  TLayerUserScope(const TLayerUserScope&) = delete;
  TLayerUserScope& operator=(const TLayerUserScope&) = delete;

  // Remembers the base's number and sets the scope's; false (nothing
  // changed) for a base that keeps a fixed user.
  bool Add(ILayerBase& base) {
    for (const Saved& s : saved_)
      if (s.base == &base) return true;
    const std::uint16_t before = base.UserNumber();
    base.SetUserNumber(user_);
    if (base.UserNumber() != user_) return false;
    saved_.push_back({&base, before});
    return true;
  }
  // Gives every base its number back, the last added first.
  void Restore() noexcept {
    while (!saved_.empty()) {
      saved_.back().base->SetUserNumber(saved_.back().user);
      saved_.pop_back();
    }
  }

private:
  struct Saved {
    ILayerBase* base;
    std::uint16_t user;
  };
  std::uint16_t user_;
  std::vector<Saved> saved_;
};
