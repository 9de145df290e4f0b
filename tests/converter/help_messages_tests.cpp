// The help file's Messages page against the messages the program can show.
// The program's messages are read from the sources where they are written:
// every text that reaches the engine's fatal box or a converter message box,
// at the call itself or through a named constant, and the text-table texts
// that the converter shows in boxes. The page is read from the compiled
// velmora.chm; its messages are the cells of class "message".
#include "gtest_win.h"
// GoogleTest has brought the C library's wctype_t; keep tchar.h from declaring its own.
#define _WCTYPE_T_DEFINED

#include <dirent.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TextTable.h"
#include "cstring_utf8.h"
#include "media.h"

using namespace testsupport;
using velmoratest::Narrow;
using velmoratest::Wide;

namespace {

// Calls through which a text reaches a box: the function and which of its
// arguments carries the text, in the sources of one folder.
struct Sink {
    const char* folder;
    const char* function;
    size_t argument;
};
const Sink kSinks[] = {
    {"engine", "ReportFatalError", 0},
    // A run that ends early leaves its text for the job's fatal box.
    {"engine", "Fail", 1},
    {"converter", "AfxMessageBox", 0},
    {"converter", "MessageBox", 0},  // the class library's, of a window
    {"converter", "MessageBoxW", 1}, // Win32's, after the owner window
};
// Variables that only pass on a text already given to one of the calls above.
const std::set<std::string> kRelays = {"runFailureText"};

struct Token {
    enum Kind { Identifier, String, Punctuation } kind;
    std::string text; // a string's value, escapes resolved
};

// C++ source as tokens: identifiers, string literals and single punctuation
// characters; comments, numbers, character literals and preprocessor lines
// are left out.
std::vector<Token> Tokenize(const std::string& code)
{
    std::vector<Token> tokens;
    size_t i = 0, n = code.size();
    bool lineStart = true;
    while (i < n) {
        char c = code[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (isspace((unsigned char)c)) {
            ++i;
        } else if (lineStart && c == '#') {
            while (i < n && code[i] != '\n')
                i += code[i] == '\\' ? 2 : 1;
        } else if (code.compare(i, 2, "//") == 0) {
            while (i < n && code[i] != '\n')
                ++i;
        } else if (code.compare(i, 2, "/*") == 0) {
            size_t end = code.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '"' || c == '\'') {
            std::string value;
            for (++i; i < n && code[i] != c; ++i) {
                if (code[i] == '\\' && i + 1 < n) {
                    char e = code[++i];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    value += code[i];
                }
            }
            ++i;
            if (c == '"')
                tokens.push_back({Token::String, value});
            lineStart = false;
        } else if (isalnum((unsigned char)c) || c == '_') {
            size_t start = i;
            while (i < n && (isalnum((unsigned char)code[i]) || code[i] == '_'))
                ++i;
            std::string word = code.substr(start, i - start);
            // u"...", L"..." and u8"..." are strings like any other.
            bool prefix = (word == "u" || word == "L" || word == "u8" || word == "U") && i < n && code[i] == '"';
            if (!prefix && !isdigit((unsigned char)word[0]))
                tokens.push_back({Token::Identifier, word});
            lineStart = false;
        } else {
            tokens.push_back({Token::Punctuation, std::string(1, c)});
            ++i;
            lineStart = false;
        }
    }
    return tokens;
}

bool Is(const Token& t, const char* text) { return t.kind != Token::String && t.text == text; }

// The texts of an argument: each run of string literals is one text
// (adjacent literals join, _T( ) and TEXT( ) around them count for nothing).
std::vector<std::string> Literals(const std::vector<Token>& argument)
{
    std::vector<std::string> texts;
    bool joining = false;
    for (const Token& t : argument) {
        if (t.kind == Token::String) {
            if (joining)
                texts.back() += t.text;
            else
                texts.push_back(t.text);
            joining = true;
        } else if (!Is(t, "_T") && !Is(t, "TEXT") && !Is(t, "(") && !Is(t, ")")) {
            joining = false;
        }
    }
    return texts;
}

// One source file's tokens, with its name for the reports.
struct SourceFile {
    std::string name;
    std::vector<Token> tokens;
};

// The text a named constant is defined with in the files: NAME[] = "..." or
// NAME = "..."; false when no such definition exists.
bool ConstantText(const std::vector<SourceFile>& files, const std::string& name, std::string* text)
{
    for (const SourceFile& f : files) {
        const std::vector<Token>& t = f.tokens;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Identifier || t[i].text != name)
                continue;
            size_t j = i + 1;
            if (j + 1 < t.size() && Is(t[j], "[") && Is(t[j + 1], "]"))
                j += 2;
            if (j >= t.size() || !Is(t[j], "="))
                continue;
            std::vector<Token> rest;
            for (++j; j < t.size() && !Is(t[j], ";"); ++j)
                rest.push_back(t[j]);
            std::vector<std::string> texts = Literals(rest);
            if (texts.size() == 1) {
                *text = texts[0];
                return true;
            }
        }
    }
    return false;
}

struct Collected {
    std::map<std::string, std::string> messages; // text as the page shows it -> where it comes from
    std::vector<std::string> unknown;            // calls whose text could not be told
};

// "%s" (the output path) stands as "..." on the page.
std::string AsOnPage(std::string text)
{
    for (size_t at; (at = text.find("%s")) != std::string::npos;)
        text.replace(at, 2, "...");
    return text;
}

using Arguments = std::vector<std::vector<Token>>;

// The calls of a function in the tokens, each as the tokens of its arguments.
std::vector<Arguments> Calls(const std::vector<Token>& t, const std::string& function)
{
    std::vector<Arguments> calls;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || t[i].text != function || !Is(t[i + 1], "("))
            continue;
        // "void ReportFatalError(" declares; "return Fail(" calls.
        if (i > 0 && t[i - 1].kind == Token::Identifier && t[i - 1].text != "return")
            continue;
        Arguments arguments(1);
        int depth = 0;
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (Is(t[j], "(") || Is(t[j], "[") || Is(t[j], "{"))
                ++depth;
            if (Is(t[j], ")") || Is(t[j], "]") || Is(t[j], "}"))
                --depth;
            if (depth == 0)
                break;
            if (depth == 1 && Is(t[j], ","))
                arguments.emplace_back();
            else if (j > i + 1)
                arguments.back().push_back(t[j]);
        }
        calls.push_back(arguments);
    }
    return calls;
}

bool IsName(const std::vector<Token>& argument, const std::string& name)
{
    return argument.size() == 1 && argument[0].kind == Token::Identifier && argument[0].text == name;
}

// The one text of an argument: a literal, or a constant's, or the format that
// fills a buffer of that name with wsprintf in the same file.
bool ArgumentText(const std::vector<SourceFile>& files, const SourceFile& file, const std::vector<Token>& argument,
                  std::string* text)
{
    std::vector<std::string> texts = Literals(argument);
    if (texts.size() == 1) {
        *text = texts[0];
        return true;
    }
    if (!texts.empty() || argument.size() != 1 || argument[0].kind != Token::Identifier)
        return false;
    if (ConstantText(files, argument[0].text, text))
        return true;
    for (const char* format : {"wsprintfW", "wsprintf"})
        for (const Arguments& call : Calls(file.tokens, format))
            if (call.size() >= 2 && IsName(call[0], argument[0].text))
                return ArgumentText(files, file, call[1], text);
    return false;
}

// Finds the sink's calls in the files and adds the texts they show. A key
// handed to GetText is looked up in the text table.
void CollectCalls(const std::vector<SourceFile>& files, const Sink& sink, const CTextTable& table, Collected* out)
{
    for (const SourceFile& f : files) {
        for (const Arguments& arguments : Calls(f.tokens, sink.function)) {
            std::string where = f.name + ": " + sink.function;
            if (sink.argument >= arguments.size()) {
                out->unknown.push_back(where + " without its text argument");
                continue;
            }
            const std::vector<Token>& argument = arguments[sink.argument];
            bool isKey = false;
            for (const Token& a : argument)
                isKey = isKey || Is(a, "GetText");
            std::string text;
            if (!ArgumentText(files, f, argument, &text)) {
                if (argument.size() != 1 || !kRelays.count(argument[0].text))
                    out->unknown.push_back(where + " with a text that cannot be told from the source");
                continue;
            }
            if (isKey)
                out->messages[AsOnPage(Narrow(table.GetText(Wide(text))))] = where + " (text-table key " + text + ")";
            else
                out->messages[AsOnPage(text)] = where;
        }
    }
}

std::vector<SourceFile> ReadSources(const std::string& folder)
{
    std::vector<SourceFile> files;
    std::string dir = SourceDir() + "/" + folder;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            size_t dot = name.rfind('.');
            std::string ext = dot == std::string::npos ? "" : name.substr(dot);
            if (ext == ".cpp" || ext == ".h")
                files.push_back({folder + "/" + name, Tokenize(ReadFileBytes(dir + "/" + name))});
        }
        closedir(d);
    }
    return files;
}

// The shipped text table, as the converter reads it.
const CTextTable& ShippedTextTable()
{
    static CTextTable table;
    static bool loaded = false;
    if (!loaded) {
        table.m_strAppDir = Wide(ToWindowsPath(AppDir()) + "\\");
        table.Load();
        loaded = true;
    }
    return table;
}

Collected ProgramMessages()
{
    Collected all;
    std::map<std::string, std::vector<SourceFile>> sources;
    for (const Sink& sink : kSinks) {
        if (!sources.count(sink.folder))
            sources[sink.folder] = ReadSources(sink.folder);
        CollectCalls(sources[sink.folder], sink, ShippedTextTable(), &all);
    }
    return all;
}

std::string DecodeEntities(std::string html)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at; (at = html.find(e.first)) != std::string::npos;)
            html.replace(at, strlen(e.first), e.second);
    return html;
}

// The messages of the compiled help file's Messages page.
std::vector<std::string> PageMessages()
{
    std::string dir = MakeScratchDir("help-messages");
    CommandResult extract = RunCommand("extract_chmLib " + ShellQuote(AppDir() + "/velmora.chm") + " " + ShellQuote(dir));
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    std::string page = ReadFileBytes(dir + "/messages.html");
    std::vector<std::string> messages;
    const std::string open = "<td class=\"message\">";
    for (size_t at = 0; (at = page.find(open, at)) != std::string::npos;) {
        at += open.size();
        size_t end = page.find("</td>", at);
        messages.push_back(DecodeEntities(page.substr(at, end - at)));
    }
    return messages;
}

} // namespace

TEST(HelpMessages, SourcesTellEveryTextTheyShow)
{
    // Texts written at the call, through FormatWithPath, split over adjacent
    // literals, in a constant of another file, text-table keys and a buffer
    // filled by wsprintf.
    std::vector<SourceFile> files = {
        {"a.cpp", Tokenize("void ReportFatalError(std::string text);\n"
                           "static bool Open() { ReportFatalError(FormatWithPath(\"Could not write '%s'\", url)); }\n"
                           "// ReportFatalError(\"commented out\");\n"
                           "int Fail(RunTables& t, const char* text) { runFailureText = text; return -12; }\n"
                           "int Run() { return Fail(t, memoryText); ReportFatalError(runFailureText); }\n"
                           "void Split() { ReportFatalError(\"first half \" \"second half\"); }\n"
                           "void Box() { AfxMessageBox(kRefused, MB_OK); AfxMessageBox(_T(\"Plain\")); }\n"
                           "void Ask() { AfxMessageBox(theApp.GetText(_T(\"FileExists\")), MB_YESNO); }\n"
                           "void Path() { WCHAR text[99]; wsprintfW(text, kNamed, path); AfxMessageBox(text); }\n")},
        {"b.cpp", Tokenize("static const char memoryText[] = \"Out of memory\";\n"
                           "const TCHAR kRefused[] = _T(\"Refused.\");\n"
                           "const TCHAR kNamed[] =\n    _T(\"The path '%s' is \") _T(\"refused.\");\n")},
    };
    Collected found;
    for (const Sink& sink : kSinks)
        CollectCalls(files, sink, ShippedTextTable(), &found);
    std::set<std::string> texts;
    for (const auto& m : found.messages)
        texts.insert(m.first);
    EXPECT_EQ(texts, (std::set<std::string>{"Could not write '...'", "Out of memory", "first half second half",
                                            "Refused.", "Plain", "Target file exists. Overwrite?",
                                            "The path '...' is refused."}));
    EXPECT_TRUE(found.unknown.empty());

    // A text made at run time cannot be checked against the page: reported.
    Collected made;
    std::vector<SourceFile> built = {{"c.cpp", Tokenize("void F() { AfxMessageBox(message); }")}};
    CollectCalls(built, kSinks[2], ShippedTextTable(), &made);
    EXPECT_EQ(made.unknown.size(), 1u);
}

TEST(HelpMessages, PageListsEveryMessageAndNoOther)
{
    Collected program = ProgramMessages();
    for (const std::string& call : program.unknown)
        ADD_FAILURE() << call << ": name the text in a constant or at the call";
    std::vector<std::string> page = PageMessages();
    ASSERT_FALSE(page.empty());
    std::set<std::string> onPage(page.begin(), page.end());
    EXPECT_EQ(onPage.size(), page.size()) << "a message is listed twice";
    for (const auto& m : program.messages)
        EXPECT_TRUE(onPage.count(m.first)) << "\"" << m.first << "\" (" << m.second
                                           << ") is missing from the help's Messages page";
    for (const std::string& m : page)
        EXPECT_TRUE(program.messages.count(m)) << "the Messages page lists \"" << m
                                               << "\", which the program never shows";
}
