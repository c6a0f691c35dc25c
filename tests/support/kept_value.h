// Puts a global back as the test found it: read when the fixture is made and
// written back when it is destroyed, after TearDown.
#pragma once

template <class T>
class KeptValue {
public:
    explicit KeptValue(T& global) : global_(global), saved_(global) {}
    ~KeptValue() { global_ = saved_; }
    KeptValue(const KeptValue&) = delete;
    KeptValue& operator=(const KeptValue&) = delete;

private:
    T& global_;
    T saved_;
};
