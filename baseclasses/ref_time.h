// REFERENCE_TIME with arithmetic, in 100 ns units.
#pragma once

#include "baseclasses/dshow_platform.h"

const LONGLONG MILLISECONDS = 1000;
const LONGLONG NANOSECONDS = 1000000000;
// Ticks of 100 ns in one second: 1000000000 / 100 = 10000000.
const LONGLONG UNITS = NANOSECONDS / 100;

class CRefTime {
public:
    REFERENCE_TIME m_time = 0;

    CRefTime() = default;
    // A millisecond is 10000 units, so 1500 becomes 15000000. The product is computed in 64 bits
    // and cannot overflow.
    CRefTime(LONG msecs) : m_time(static_cast<REFERENCE_TIME>(msecs) * (UNITS / MILLISECONDS)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}

    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(const CRefTime& rt) = default;
    CRefTime& operator=(const LONGLONG ll) {
        m_time = ll;
        return *this;
    }
    CRefTime& operator+=(const CRefTime& rt) {
        m_time += rt.m_time;
        return *this;
    }
    CRefTime& operator-=(const CRefTime& rt) {
        m_time -= rt.m_time;
        return *this;
    }
    // The division drops the fraction toward zero: 15999 units give 1, and -15999 give -1. The
    // result fits a LONG up to about 24.8 days.
    LONG Millisecs() const { return static_cast<LONG>(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};
