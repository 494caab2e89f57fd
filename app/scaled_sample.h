// A generated database of many establishments, each with a year of monthly movement: the
// benchmark's data set, written by `sample-db --scale`.
#pragma once

#include <string>

/// SQL that fills a database built from the schema script with `establishments` establishments
/// (20 a company) and the twelve monthly periods of 2020 of each: 900 to 1,100 entries a period
/// over 40 to 80 CFOPs of every origin (ST and DIFAL/FCP in a few states among them), the
/// assessment summary, the ICMS to collect, some overdue debits and observations, and a book
/// numbering set-up. The same count gives the same rows.
std::string ScaledSampleSql(int establishments);

/// Writes such a database to `path` (through a temporary file renamed when complete).
void WriteScaledSampleDatabase(const std::string& path, int establishments);
