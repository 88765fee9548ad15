/*
 * Orders UTF-8 texts by Polish collation, either directly or through keys made beforehand. Both
 * ways convert to QString and use one shared collator, so keys made separately can be compared
 * with each other.
 */
#include "platform/files/collate.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

namespace platform {

namespace {

const QCollator& Collator() {
  static const QCollator collator = [] {
    QCollator c{QLocale(QLocale::Polish, QLocale::Poland)};
    c.setCaseSensitivity(Qt::CaseSensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
  }();
  return collator;
}

QString ToQString(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

int CompareLocaleText(std::string_view a, std::string_view b) {
  const QString qa = ToQString(a);
  const QString qb = ToQString(b);
  const int r = Collator().compare(qa, qb);
  // Only a tie goes on to the plain QString comparison, by UTF-16 code units, which gives 0 only
  // for identical strings.
  if (r != 0) return r;
  // Texts the collation holds equal still have an order of their own.
  return qa.compare(qb);
}

struct TLocaleKey::TImpl {
  explicit TImpl(std::string_view Text) : Key(Collator().sortKey(ToQString(Text))) {}
  QCollatorSortKey Key;
};

TLocaleKey::TLocaleKey(std::string_view Text) : impl_(std::make_unique<TImpl>(Text)) {}
TLocaleKey::~TLocaleKey() = default;
TLocaleKey::TLocaleKey(TLocaleKey&&) noexcept = default;
TLocaleKey& TLocaleKey::operator=(TLocaleKey&&) noexcept = default;

// Neither key may have been moved from: a move leaves impl_ null, and both are dereferenced here.
int TLocaleKey::Compare(const TLocaleKey& Other) const {
  const int r = impl_->Key.compare(Other.impl_->Key);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace platform
