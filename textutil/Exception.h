#pragma once

#include <exception>
#include <string>

namespace kotobane {

// The program's general error: raised by range checks, carries its message as CP932 bytes.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    // The message as CP932 bytes.
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

}  // namespace kotobane
