#pragma once

#include "core/Interaction.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Coinquill Error": the failure with its code, a link to the support page and
// the copyable error report.
class ErrorWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorWindow)

public:
    explicit ErrorWindow(const Interaction::ErrorInfo &info, QWidget *parent = nullptr);

    QString ErrorReport;

    QLabel *HeaderLabel() const { return m_header; }
    QGroupBox *GroupBox1() const { return m_group; }
    QLabel *ErrorText() const { return m_errorText; }
    QLabel *SupportLink() const { return m_supportLink; }
    QPushButton *ErrorReportButton() const { return m_reportButton; }
    QPushButton *ContinueButton() const { return m_continueButton; }

    // The report as View Error Report shows it: for an error raised by the
    // online-banking code, followed by the online-banking log (once).
    QString reportForViewing();

    void ErrorReportButton_Action();
    void ContinueButton_Action();
    void SupportLink_MouseUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_location;
    bool m_logAppended = false;
    QLabel *m_header;
    QGroupBox *m_group;
    QLabel *m_errorText;
    QLabel *m_supportLink;
    QPushButton *m_reportButton;
    QPushButton *m_continueButton;
};

// "Error Report": the report in a read-only field, with Copy and OK.
class ErrorReportWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorReportWindow)

public:
    explicit ErrorReportWindow(const QString &report, QWidget *parent = nullptr);

    QLabel *DescriptionLabel() const { return m_description; }
    QPlainTextEdit *ErrorReportField() const { return m_field; }
    QPushButton *CopyButton() const { return m_copyButton; }
    QPushButton *OKButton() const { return m_okButton; }

    void CopyButton_Action();
    void OKButton_Action();

protected:
    // OK is both the default and the cancel button here: Escape presses it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_description;
    QPlainTextEdit *m_field;
    QPushButton *m_copyButton;
    QPushButton *m_okButton;
};
