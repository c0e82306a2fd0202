#pragma once

// EXPECT_THROW_MSG(statement, message): the statement throws the program's Exception itself (not a
// class derived from it) with that message, CP932 bytes. EXPECT_THROW_TYPE_MSG names the class.
// A failure shows what was thrown instead, with its message as escaped bytes.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "tests/support/Printing.h"
#include "textutil/Exception.h"

using namespace kotobane;

namespace testsupport {

template <class Expected, class Statement>
testing::AssertionResult ThrowsMessage(Statement&& statement, const char* statementText,
                                       std::string_view message) {
    try {
        statement();
    } catch (const Exception& e) {
        if (typeid(e) != typeid(Expected))
            return testing::AssertionFailure()
                   << statementText << " threw " << TypeName(typeid(e)) << " instead of "
                   << TypeName(typeid(Expected)) << ", message " << Escaped(e.Message());
        if (e.Message() != message)
            return testing::AssertionFailure()
                   << statementText << " threw the message\n  " << Escaped(e.Message()) << "\ninstead of\n  "
                   << Escaped(message);
        return testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return testing::AssertionFailure()
               << statementText << " threw " << TypeName(typeid(e)) << " (" << Escaped(e.what())
               << ") instead of " << TypeName(typeid(Expected));
    } catch (...) {
        return testing::AssertionFailure() << statementText << " threw something that is no exception class";
    }
    return testing::AssertionFailure() << statementText << " threw nothing; expected "
                                       << TypeName(typeid(Expected)) << " " << Escaped(message);
}

}  // namespace testsupport

// Written as GoogleTest writes its own checks, so that more text can be streamed into the failure.
#define EXPECT_THROW_TYPE_MSG(statement, type, expected)                                      \
    switch (0)                                                                                \
    case 0:                                                                                   \
    default:                                                                                  \
        if (const ::testing::AssertionResult thrown =                                         \
                testsupport::ThrowsMessage<type>([&] { statement; }, #statement, (expected))) \
            ;                                                                                 \
        else                                                                                  \
            ADD_FAILURE() << thrown.message() << "\n"
#define EXPECT_THROW_MSG(statement, expected) EXPECT_THROW_TYPE_MSG(statement, Exception, expected)
