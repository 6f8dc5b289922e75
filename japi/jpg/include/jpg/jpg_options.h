// Generic option reader of a converter program: options from environment variables, the
// command line and response files ("@file"), file names expanded from patterns.
//
// Sources form a stack: the command line at the bottom, a response file above the source that
// named it, the environment options on top of the command line while they last.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// How an option takes its arguments ("joined" is the rest of the option's own word, "next"
// the following word, whatever it looks like).
enum {
    JPG_OPT_FLAG = 1,            // none; the rest of the word is read as further options
    JPG_OPT_STRING = 2,          // joined, else next; required
    JPG_OPT_OPT_STRING = 3,      // joined, else next when present
    JPG_OPT_JOINED_OPT = 4,      // joined when present
    JPG_OPT_NEXT_OPT = 5,        // next when present (a joined rest is dropped)
    JPG_OPT_JOINED = 6,          // joined; required
    JPG_OPT_JOINED_NEXT_OPT = 7, // joined (required), then next when present
    JPG_OPT_NEXT = 8,            // next; required
    JPG_OPT_OPT_JOINED_NEXT = 9, // joined or none, then next (required)
    JPG_OPT_JOINED_NEXT = 10,    // joined and next, both required
    JPG_OPT_JOINED_OR_NEXT = 11, // joined when present, else next; next as well when both are
};

// One entry of an option table; a table ends with an entry whose name is empty and kind 0.
typedef struct jpgOption {
    char name[16]; // text after the '-', matched as a prefix, case-sensitive
    int kind;      // JPG_OPT_*
    int code;      // returned when the option is found
} jpgOption;

// One source of words: the command line, a response file or the environment options.
typedef struct jpgArgSource {
    char** words;  // words from index 1, null-terminated
    int count;     // last word index
    int index;     // index of the word read last
    int resume;    // index to resume at in the source below; 0 marks the environment
    int plain;     // set after "--": the remaining words are file names
    void* storage; // owned text and word array (none for the command line)
} jpgArgSource;

// The next option's code, 0 at the end of the words, -1 after a reported failure. The
// arguments are set to the option's arguments or to none; file names met on the way are added
// to the list (released with free(), each name and the list). A null `words` resets the reader;
// a word array other than the last one starts a new reading.
int jpgOptionNext(int count, char** words, const char* env_name, const jpgOption* table,
                  int* file_count, char*** file_list, char** argument, char** argument2);
// The words of the environment options (the variable `env_name`, then VISTR_ followed by the
// program name in upper case), as one block from index 1 (released with free()); the count.
int jpgEnvOptions(const char* env_name, char*** words);
// Splits `text` into words in place and appends them to `*words` (allocated when null, filling
// from index 1; otherwise after index `count`); returns the new count.
int jpgArgSplit(char* text, int count, char*** words);
// A source with the words of a response file, or none after error 1001 or 1002. Released with
// jpgArgSourceFree.
jpgArgSource* jpgResponseFileRead(const char* path);
void jpgArgSourceFree(jpgArgSource* source);
// Adds the names matching `pattern` ('*' and '?' in its last component, case-insensitive), or
// the pattern itself when none matches; 0.
int jpgFileListAdd(const char* pattern, char*** file_list, int* file_count);
// Sleeps `seconds` seconds.
void jpgSleep(int seconds);

#ifdef __cplusplus
}
#endif
