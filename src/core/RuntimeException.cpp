/*
 * Builds the exception from message and number; what() keeps its text in a member, so the returned
 * pointer outlives the call.
 */
#include "core/RuntimeException.h"

RuntimeException::RuntimeException(QString message, int errorNumber)
    : Message(std::move(message)), ErrorNumber(errorNumber)
{
}

RuntimeException::~RuntimeException() = default;

const char *RuntimeException::what() const noexcept
{
    m_what = Message.toStdString();
    return m_what.c_str();
}
