#include "platform/gui/app/lazyicons.h"

#include <memory>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"

namespace {

using platform::EnsureApplication;

// The style the toolkit would have chosen, made afresh: what every
// standard icon must look like.
std::unique_ptr<QStyle> ChosenStyle() {
  auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
  const QString name = proxy != nullptr ? proxy->baseStyle()->name() : QApplication::style()->name();
  return std::unique_ptr<QStyle>(QStyleFactory::create(name));
}

QImage Painted(const QIcon& Icon, int Side, QIcon::Mode Mode) {
  QImage image(Side + 4, Side + 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Icon.paint(&painter, QRect(2, 2, Side, Side), Qt::AlignCenter, Mode);
  return image;
}

TEST(LazyIconStyleTest, StandardIconsLookAsTheChosenStyleDrawsThem) {
  EnsureApplication();
  // The application's style defers its standard icons.
  ASSERT_NE(qobject_cast<QProxyStyle*>(QApplication::style()), nullptr);
  const std::unique_ptr<QStyle> chosen = ChosenStyle();
  ASSERT_NE(chosen, nullptr);
  // The style under the deferring one is the chosen one: same palette.
  EXPECT_EQ(QApplication::style()->standardPalette(), chosen->standardPalette());
  const QStyle::StandardPixmap kinds[] = {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarMenuButton,
                                          QStyle::SP_TitleBarCloseButton, QStyle::SP_MessageBoxWarning,
                                          QStyle::SP_DialogOkButton, QStyle::SP_FileIcon};
  for (QStyle::StandardPixmap kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const QIcon lazy = QApplication::style()->standardIcon(kind);
    const QIcon made = chosen->standardIcon(kind);
    EXPECT_EQ(lazy.isNull(), made.isNull());
    EXPECT_EQ(lazy.availableSizes(), made.availableSizes());
    for (int side : {16, 24, 32})
      for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        EXPECT_EQ(lazy.actualSize(QSize(side, side), mode), made.actualSize(QSize(side, side), mode));
        EXPECT_EQ(lazy.pixmap(side, mode).toImage(), made.pixmap(side, mode).toImage());
        EXPECT_EQ(Painted(lazy, side, mode), Painted(made, side, mode));
      }
  }
}

TEST(LazyIconStyleTest, IconOutlivesTheWidgetItWasAskedFor) {
  EnsureApplication();
  QIcon icon;
  QIcon copy;
  {
    QWidget widget;
    icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton, nullptr, &widget);
    copy = icon;  // a copy made before the first read reads on its own
  }
  const std::unique_ptr<QStyle> chosen = ChosenStyle();
  const QImage expected = chosen->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16).toImage();
  EXPECT_FALSE(expected.isNull());
  EXPECT_EQ(icon.pixmap(16).toImage(), expected);
  EXPECT_EQ(copy.pixmap(16).toImage(), expected);
}

}  // namespace
