// Values in datasets: conversion to a field's type and the order used by indexes, ranges and
// filters.
#pragma once

#include <string>

#include "host/base/variant.h"

/// `value` converted to the storage form of a field of `type` (null stays null, a blank text in a
/// number or date field becomes null); raises Exception naming `fieldName` when the value cannot
/// be read as that type.
TVariant CoerceToFieldType(const TVariant& value, TFieldType type, const std::string& fieldName);

/// CoerceToFieldType in place: `value` is left as it is (not copied) when it is already in the
/// storage form of the field.
void CoerceInPlace(TVariant& value, TFieldType type, const std::string& fieldName);

/// Three-way comparison: null first, then numbers and dates by value, then texts byte by byte
/// (ASCII letters folded when `caseInsensitive`).
int CompareValues(const TVariant& a, const TVariant& b, bool caseInsensitive = false);
