// The journal writers' way to the record's members that only they use (the record names this
// struct its friend): appending one complete value, and appending a value text to the argument
// or the result part.
#pragma once
#include <qb/kjournal.h>

struct kkJournalWriter {
    static void PutStandard(kkJournal& record, const char* text) { record.PutStandard(text); }
    static void AddInput(kkJournal& record, const char* text) { record.AddInput(text); }
    static void AddRetval(kkJournal& record, const char* text) { record.AddRetval(text); }
};
