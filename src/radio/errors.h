// The failures of the CAT link and the radio tables. Every failure carries the message
// text the operator reads ("Error: {message}"), so what() is always the exact text.
#pragma once

#include <stdexcept>
#include <string>

#include "radio/quoted_reply.h"

namespace tidewell {

// Base of every failure the link and the tables raise.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text or value that the operation does not accept ("Frequency is empty.",
// "VFO must be A or B", "Invalid preamp mode 3; must be 0, 1, or 2").
class InvalidValueError : public Error {
public:
    using Error::Error;
};

// A name that is not in a table; the message is the name in quoted form.
class MissingKeyError : public Error {
public:
    explicit MissingKeyError(const std::string& key) : Error(quoted_reply(key)) {}
};

// The text where a number belongs is not a number.
class NumberFormatError : public Error {
public:
    using Error::Error;
};

// A reply of the wrong form: "Unexpected reply for {prefix}: {reply}" and the like.
class UnexpectedReplyError : public Error {
public:
    using Error::Error;
};

// The radio answered "?;": it will not give or take this in its present state (the mic
// gain in CW and RTTY, power above the limit of AM). Told apart so a snapshot can keep the
// level's last value and a setting can say why it did not stick.
class RadioRefusedError : public UnexpectedReplyError {
public:
    using UnexpectedReplyError::UnexpectedReplyError;
};

// "Radio is not connected."
class NotConnectedError : public Error {
public:
    NotConnectedError() : Error("Radio is not connected.") {}
};

// Opening, writing or reading the serial port failed (wording from the port layer).
class SerialError : public Error {
public:
    using Error::Error;
};

// The driver refused a write or drain with permission denied; the link retries once.
class PermissionDeniedError : public SerialError {
public:
    using SerialError::SerialError;
};

// Opening the port was refused for lack of permission (the device file's owner or group
// does not include this user). Told apart so the operator can be told how to get access.
class PortAccessDeniedError : public SerialError {
public:
    using SerialError::SerialError;
};

// The program was built without serial-port support.
class SerialSupportMissingError : public Error {
public:
    SerialSupportMissingError()
        : Error("Serial port support is missing from this build; install it and rebuild Tidewell.") {}
};

}  // namespace tidewell
