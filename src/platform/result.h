// Result<T>: a value, or the text of an expected failure (file, network, parse).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumen {

struct Failure {
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Failure failure) : data_(std::move(failure)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(data_); }
    const T& value() const { return std::get<0>(data_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(data_).message; }

private:
    std::variant<T, Failure> data_;
};

/// For operations that give nothing back but may fail.
struct Ok {};
using Status = Result<Ok>;

}  // namespace lumen
