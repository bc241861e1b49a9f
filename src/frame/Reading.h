// A value read from the settings, with why it is what it is.
#pragma once

// Why a reader gave the value it gave.
enum class ReadState {
    Read,        // the value as written
    Empty,       // missing or empty: the default
    NotANumber,  // does not begin with a number: the default
    OutOfRange,  // a number beyond the reader's type: the default
    TextAfter,   // the number at the start; the rest is ignored
    NotAWord,    // not one of the yes or no words: false
};

template <class T>
struct Reading {
    T value;
    ReadState state;
};
