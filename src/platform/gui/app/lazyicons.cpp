#include "platform/gui/app/lazyicons.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace platform {

namespace {

// A standard icon whose pictures the base style makes on the first read.
// The base style is the application's (it lives until the application
// changes style, when no icon of it is read any more); the widget the icon
// was asked for may go before the icon, which then asks without it.
class TLazyStandardIcon final : public QIconEngine {
public:
  TLazyStandardIcon(const QStyle* Base, QStyle::StandardPixmap Which, const QWidget* Widget)
      : base_(Base), which_(Which), widget_(Widget) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().pixmap(Size, Mode, State);
  }
  QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override {
    return Icon().pixmap(Size, Scale, Mode, State);
  }
  QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().actualSize(Size, Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
    return Icon().availableSizes(Mode, State);
  }
  void addPixmap(const QPixmap& Pixmap, QIcon::Mode Mode, QIcon::State State) override {
    Icon().addPixmap(Pixmap, Mode, State);
  }
  void addFile(const QString& File, const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    Icon().addFile(File, Size, Mode, State);
  }
  QString iconName() override { return Icon().name(); }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("TLazyStandardIcon"); }
  QIconEngine* clone() const override {
    auto* copy = new TLazyStandardIcon(base_, which_, widget_);
    copy->made_ = made_;
    copy->icon_ = icon_;
    return copy;
  }

private:
  QIcon& Icon() {
    if (!made_) {
      made_ = true;
      icon_ = base_->standardIcon(which_, nullptr, widget_.data());
    }
    return icon_;
  }

  const QStyle* base_;
  QStyle::StandardPixmap which_;
  QPointer<const QWidget> widget_;
  bool made_ = false;
  QIcon icon_;
};

// The chosen style, every call passed on, but standard icons asked for
// without options handed out as deferred icons.
class TLazyIconStyle final : public QProxyStyle {
public:
  explicit TLazyIconStyle(QStyle* Base) : QProxyStyle(Base) { setObjectName(Base->objectName()); }

  QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option, const QWidget* Widget) const override {
    if (Option != nullptr) return QProxyStyle::standardIcon(Which, Option, Widget);
    return QIcon(new TLazyStandardIcon(baseStyle(), Which, Widget));
  }
};

}  // namespace

void InstallLazyIconStyle() {
  const QString name = QApplication::style()->name();
  QStyle* base = QStyleFactory::create(name);
  if (base == nullptr) return;  // the chosen style stays as it is
  QApplication::setStyle(new TLazyIconStyle(base));
}

}  // namespace platform
