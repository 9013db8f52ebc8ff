/*
 * Draws a window's own title bar: a white caption on the frame colour between a window-menu button
 * and a close button. resizeEvent places the buttons, and paintEvent bounds the caption by where
 * they stand. The close button and the menu's action both emit closeRequested. A left press hands
 * the move to the platform when it can; otherwise press, move and release drag the window by hand.
 */
#include "app/window/title_bar.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

#include "app/window/fonts.h"
#include "app/window/look.h"
#include "base/cp1250.h"

namespace {

// Square size of both buttons; in the 24-pixel bar they sit 3 pixels from the top.
constexpr int kButtonSize = 18;

// The glyphs of the two title-bar buttons, drawn in the frame colour.
QPixmap closeGlyph() {
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(40, 40, 40), 2));
  painter.drawLine(1, 1, 8, 8);
  painter.drawLine(8, 1, 1, 8);
  return pixmap;
}

QPixmap windowGlyph() {
  QPixmap pixmap(12, 10);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(40, 40, 40));
  painter.drawRect(0, 0, 11, 9);
  painter.fillRect(1, 1, 10, 2, QColor(40, 40, 40));
  return pixmap;
}

QToolButton* titleButton(QWidget* parent, const QPixmap& glyph) {
  auto* button = new QToolButton(parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(QIcon(glyph));
  button->setIconSize(glyph.size());
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid rgb(90,90,90); }"
                                       "QToolButton:hover { background: rgb(245,245,245); }"
                                       "QToolButton:pressed { background: rgb(200,200,200); }")
                            .arg(kFaceColor.name()));
  return button;
}

}  // namespace

// `parent` must not be null: the close action is added to it below.
TitleBar::TitleBar(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
  setFixedHeight(kHeight);
  menuButton_ = titleButton(this, windowGlyph());
  closeButton_ = titleButton(this, closeGlyph());
  menu_ = new QMenu(this);
  QAction* close = menu_->addAction(toQString(cz("Zavřít")));
  close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(close, &QAction::triggered, this, &TitleBar::closeRequested);
  parent->addAction(close);  // Alt+F4 works while the window is active
  connect(closeButton_, &QToolButton::clicked, this, &TitleBar::closeRequested);
  // The menu opens just under the menu button, its left edge aligned, in screen coordinates.
  connect(menuButton_, &QToolButton::clicked, this,
          [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
}

void TitleBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int top = (kHeight - kButtonSize) / 2;
  menuButton_->move(4, top);
  // The close button stays 4 pixels from the right edge: at width 300 it moves to x = 278.
  closeButton_->move(width() - kButtonSize - 4, top);
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFrameColor);
  painter.setPen(Qt::white);
  painter.setFont(tahomaFont(13, true));
  // The caption fills the gap between the buttons less margins: at width 300 it is 245 pixels wide
  // from x = 29.
  const int left = menuButton_->geometry().right() + 8;
  painter.drawText(QRect(left, 0, closeButton_->x() - left - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  QWindow* handle = window()->windowHandle();
  // startSystemMove lets the window manager do the drag; when it refuses, or there is no native
  // window, the drag is done by hand below.
  if (handle != nullptr && handle->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) window()->move(event->globalPosition().toPoint() - dragOffset_);
  QWidget::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
  // Any button's release ends a hand drag.
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}
