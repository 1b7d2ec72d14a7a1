/*
 * Checks the About window's title, icon, logo size, credit text and least size, and that its OK
 * button hides it; the resources are initialised once before the first test, and each test builds
 * a form of its own.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/aboutform.h"

class tst_aboutForm : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void showsLogoAndCredits();
    void okCloses();
};

void tst_aboutForm::showsLogoAndCredits() {
    aboutForm about;

    QCOMPARE(about.windowTitle(), QStringLiteral("About program"));
    QVERIFY(!about.windowIcon().isNull());
    QCOMPARE(about.logoLabel->pixmap().size(), QSize(57, 64));
    QVERIFY(about.logoLabel->text().isEmpty());
    const QString text = about.textLabel->text();
    QVERIFY2(text.startsWith(QStringLiteral("<p align=\"center\"><b><i>Tessaly</i></b><br>")),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("</p>")));
    QCOMPARE(about.okButton->text(), QStringLiteral("OK"));
    QVERIFY(about.width() >= 251 && about.height() >= 153);
}

void tst_aboutForm::okCloses() {
    aboutForm about;
    about.show();
    QVERIFY(about.isVisible());
    // click() emits its signal before it returns, so the window's state can be checked without
    // running an event loop.
    about.okButton->click();
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(tst_aboutForm)
#include "tst_aboutform.moc"
