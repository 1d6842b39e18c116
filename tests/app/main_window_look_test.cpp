/*
 * Checks that the main window's captions fit their controls and that the buyer list looks right,
 * with each test run twice: once with only the application font and once with the skin installed.
 * The needed_for overloads work out the space a caption asks for from the widget's own style and
 * font metrics, and expect_captions_fit compares that with every child of one type. The fixture
 * sets the font and skin before it builds the window, then polishes every child so style sizes
 * apply. TearDown resets the application-wide skin, style sheet, palette and font, because
 * QApplication outlives each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <memory>

#include "app/application_font.h"
#include "app/main_window.h"
#include "app/update_texts.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "skin/skin_host.h"
#include "skin/skin_palette.h"
#include "support/memory_keyring.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

// The size a button's caption needs, the style's margins included.
QSize needed_for(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  // Qt::TextShowMnemonic makes an ampersand marker count as the underline it draws rather than as
  // a character; sizeFromContents then adds the style's bevel and padding around that text size.
  QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, &button);
}

// The size a label's caption needs; line breaks at its end show nothing.
QSize needed_for(const QLabel& label) {
  QString text = label.text();
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  // The margin is added on both sides, plus whatever frame lies between the widget's size and its
  // contents rect, so the result can be compared directly with width() and height().
  return label.fontMetrics().size(0, text) + QSize(2 * label.margin(), 2 * label.margin()) +
         (label.size() - label.contentsRect().size());
}

// A group box is measured by where the style puts its title, in the box's own coordinates, rather
// than by the text size alone, because the style places the title at an offset from the frame.
QSize needed_for(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  QRect title =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  // The title starts inside the box and must end inside it.
  return QSize(title.right() + 1, title.bottom() + 1);
}

// The overload of needed_for is chosen by Control. EXPECT_TRUE keeps going after a failure, so
// every control of the kind is reported, each with its objectName and both sizes.
template <typename Control>
void expect_captions_fit(const MainWindow& window, const char* kind) {
  for (const Control* control : window.findChildren<Control*>()) {
    const QSize needed = needed_for(*control);
    EXPECT_TRUE(needed.width() <= control->width() && needed.height() <= control->height())
        << kind << " " << control->objectName().toStdString() << ": the caption needs "
        << needed.width() << " x " << needed.height() << ", the control is " << control->width()
        << " x " << control->height();
  }
}

// The main window as the program shows it: the application font, with or without the skin.
class MainWindowLook : public testing::TestWithParam<bool> {
 protected:
  // Order matters here: the font and skin must be in place before the window is built, and
  // ensurePolished applies style sheets so sizes are final before anything is measured.
  void SetUp() override {
    use_application_font();
    if (skinned()) skin::install_application_skin();
    window = std::make_unique<MainWindow>(skin, update_texts, shop, counters, folder.path(),
                                          std::make_unique<test::MemoryKeyring>());
    for (QWidget* child : window->findChildren<QWidget*>()) child->ensurePolished();
  }
  // The window is destroyed first, while the skin it was built with is still installed; then the
  // global look goes back to Qt's defaults for the next parameter.
  void TearDown() override {
    window.reset();
    skin::set_theme_sink(nullptr);
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
    QApplication::setFont(QFont());
  }
  // The parameter is true for the skinned run.
  bool skinned() const { return GetParam(); }

  skin::SkinEngine skin;
  UpdateTexts update_texts;
  shop::ShopState shop;
  run::RunCounters counters;
  test::TempFolder folder;
  std::unique_ptr<MainWindow> window;
};

TEST_P(MainWindowLook, EveryCaptionFitsItsControl) {
  expect_captions_fit<QPushButton>(*window, "button");
  expect_captions_fit<QLabel>(*window, "label");
  expect_captions_fit<QGroupBox>(*window, "group box");
}

TEST_P(MainWindowLook, BuyerListHasASunkenFrameAndALeftAlignedNumberHeader) {
  auto* list = window->findChild<QTableView*>(QStringLiteral("超级列表框_待添加"));
  ASSERT_NE(list, nullptr);
  // TextAlignmentRole gives the flags as an int; only the AlignLeft bit is required, so vertical
  // alignment bits may also be set.
  auto alignment = list->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole);
  EXPECT_TRUE(Qt::Alignment(alignment.toInt()) & Qt::AlignLeft);
  if (!skinned()) return;
  // Sunken: the top and left edges darker than the bottom and right ones.
  const QImage image = list->grab().toImage();
  const int w = image.width();
  const int h = image.height();
  auto lightness = [&](int x, int y) { return image.pixelColor(x, y).lightness(); };
  EXPECT_LT(lightness(w / 2, 0), lightness(w / 2, h - 1));
  EXPECT_LT(lightness(0, h / 2), lightness(w - 1, h / 2));
}

// The two runs are named .../unskinned and .../skinned instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Look, MainWindowLook, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "skinned" : "unskinned");
                         });

}  // namespace
}  // namespace qv
