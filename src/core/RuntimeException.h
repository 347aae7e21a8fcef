#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

// Base of the program's own exceptions: a message, an error number (0 until
// set) and the call stack as a list of frames.
class RuntimeException : public std::exception
{
public:
    explicit RuntimeException(QString message = QString(), int errorNumber = 0);
    ~RuntimeException() override;

    QString Message;
    int ErrorNumber = 0;
    QStringList Stack;

    // The class name shown by the unhandled-exception report.
    virtual QString typeName() const { return QStringLiteral("RuntimeException"); }
    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};
