// The error information record.
#include "lmerror.h"

// A null headline gets the general text too, just like an empty one.
CErrorInfo::CErrorInfo(const char* headline, const char* description)
    : m_headline(headline && *headline ? headline : kGeneralFailureHeadline), m_description(description) {}
