/*
 * Builds the dialog from nested layouts and keeps the label and button texts in languageChange,
 * which the constructor calls once and changeEvent calls again when Qt reports a new language.
 */
#include "app/aboutform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

aboutForm::aboutForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    setWindowTitle(tr("About program"));
    setWindowIcon(QIcon(QStringLiteral(":/images/j.png")));

    outerLayout_ = new QVBoxLayout(this);
    // Created without a parent: addLayout below hands this layout and the two rows to the layout
    // around them, which then owns them.
    innerLayout_ = new QVBoxLayout;
    topLayout_ = new QHBoxLayout;

    logoLabel = new QLabel(this);
    logoLabel->setPixmap(QPixmap(QStringLiteral(":/images/vostrel.png")));
    textLabel = new QLabel(this);
    topLayout_->addWidget(logoLabel);
    topLayout_->addWidget(textLabel);
    innerLayout_->addLayout(topLayout_);

    bottomLayout_ = new QHBoxLayout;
    okButton = new QPushButton(this);
    // Expanding spacers on both sides share the spare width, which keeps the button near the
    // middle as the dialog is widened.
    bottomLayout_->addItem(new QSpacerItem(41, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottomLayout_->addWidget(okButton);
    bottomLayout_->addItem(new QSpacerItem(51, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    innerLayout_->addLayout(bottomLayout_);
    outerLayout_->addLayout(innerLayout_);

    // The texts go in before the size is taken, because minimumSizeHint depends on them: 251 by
    // 153 grows where a translation needs more room.
    languageChange();
    resize(QSize(251, 153).expandedTo(minimumSizeHint()));
    connect(okButton, &QPushButton::clicked, this, &QDialog::close);
}

void aboutForm::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) languageChange();
    QDialog::changeEvent(e);
}

void aboutForm::languageChange() {
    logoLabel->setText(QString());
    textLabel->setText(QStringLiteral("<p align=\"center\">") + tr("<b><i>Tessaly</i></b><br>") +
                       tr("Exact <sup>1</sup>H NMR spectra<br>of up to seven coupled protons.<br><br>"
                          "Written by the Tessaly developers<br>with Qt 6 and the quorvex library.") +
                       QStringLiteral("</p>"));
    okButton->setText(tr("OK"));
}
