// The painting of a button-bar button: gradient by state, reversed when down or checked.
#include <QAction>
#include <QtTest>

#include "resources/icons/artwork.h"
#include "shell/button_bar.h"

using namespace halvorn;

namespace {

/// The colour painted in the middle column near the top and near the bottom, away from the
/// edge lines, the icon and the caption.
std::pair<QColor, QColor> GradientEnds(BarButton& button) {
    const QImage image = button.grab().toImage();
    const int x = 30;  // between the icon and the caption
    return {image.pixelColor(x, 3), image.pixelColor(x, image.height() - 4)};
}

}  // namespace

class ButtonBarTest : public QObject {
    Q_OBJECT

  private slots:
    void coloursByState() {
        const BarButtonColours up = ButtonBarColours(CommandId::SplitWindow, false, false);
        const BarButtonColours down = ButtonBarColours(CommandId::SplitWindow, false, true);
        QCOMPARE(up.top, QColor(250, 240, 240));
        QCOMPARE(down.top, QColor(210, 195, 195));
        QCOMPARE(down.bottom, QColor(250, 240, 240));
        QCOMPARE(up.text, QColor(0, 50, 150));
        QCOMPARE(ButtonBarColours(CommandId::OpenImage, false, false).text, QColor(220, 0, 0));
        QCOMPARE(ButtonBarColours(CommandId::InteractiveMode, false, true).top,
                 QColor(175, 205, 195));
        QCOMPARE(ButtonBarColours(CommandId::FinalProcess, false, false).text, QColor(80, 80, 80));
        const BarButtonColours disabled = ButtonBarColours(CommandId::OpenImage, true, true);
        QCOMPARE(disabled.top, QColor(240, 240, 240));
        QCOMPARE(disabled.bottom, QColor(220, 220, 220));
        QCOMPARE(disabled.text, QColor(150, 150, 150));
    }

    void checkedButtonPaintsTheReversedGradient() {
        QAction action;
        action.setCheckable(true);
        BarButton button(&action, CommandId::SplitWindow, ArtworkIcon("split-off"),
                         ArtworkIcon("split-on"));
        button.setText(QStringLiteral("Split\nWindow"));
        button.resize(button.sizeHint());
        QVERIFY(button.height() >= 32);

        auto [top, bottom] = GradientEnds(button);
        QVERIFY2(top.lightness() > bottom.lightness(), "raised: light at the top");
        action.setChecked(true);
        QVERIFY(button.IsOn());
        std::tie(top, bottom) = GradientEnds(button);
        QVERIFY2(top.lightness() < bottom.lightness(), "checked: dark at the top");

        action.setEnabled(false);
        QVERIFY(!button.isEnabled());
        std::tie(top, bottom) = GradientEnds(button);
        QVERIFY(qAbs(top.red() - 240) <= 2 && qAbs(bottom.red() - 220) <= 2);
    }

    void clickTriggersTheAction() {
        QAction action;
        int triggered = 0;
        connect(&action, &QAction::triggered, [&] { ++triggered; });
        BarButton button(&action, CommandId::OpenImage, ArtworkIcon("open-image"), {});
        button.resize(button.sizeHint());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered, 1);
        action.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered, 1);
    }

    void sizeFollowsTheFont() {
        QAction action;
        BarButton button(&action, CommandId::FinalProcess, ArtworkIcon("final-process"), {});
        button.setText(QStringLiteral("Final\nProcess"));
        const QSize normal = button.sizeHint();
        QFont large = button.font();
        large.setPointSizeF(large.pointSizeF() * 2);
        button.setFont(large);
        const QSize bigger = button.sizeHint();
        QVERIFY(bigger.width() > normal.width());
        QVERIFY(bigger.height() > normal.height());
    }
};

QTEST_MAIN(ButtonBarTest)
#include "button_bar_test.moc"
