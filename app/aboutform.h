// aboutForm: the About dialog, the logo beside the program's name and credits,
// with an OK button that closes it. Built in code; it has no form file.
#ifndef TESSALY_APP_ABOUTFORM_H
#define TESSALY_APP_ABOUTFORM_H

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class aboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit aboutForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QLabel* logoLabel;
    QLabel* textLabel;
    QPushButton* okButton;

  protected:
    void changeEvent(QEvent* e) override;

  protected slots:
    // Sets every text the user reads; called again when the language changes.
    virtual void languageChange();

  private:
    QVBoxLayout* outerLayout_;
    QVBoxLayout* innerLayout_;
    QHBoxLayout* topLayout_;
    QHBoxLayout* bottomLayout_;
};

#endif
