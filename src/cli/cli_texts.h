// SPDX-License-Identifier: Apache-2.0
// Every text the command line shows the user, each in English and in
// Chinese, and the language they are shown in: Chinese when the user's
// language is Chinese (see language.h) or --lang zh asks, English otherwise.
// Texts with "{1}", "{2}"... take arguments, which each language may place
// in its own order. File contents, the window's own texts (GBK, printed as
// they are) and what a program reads (CSV, the line format) never change
// with the language.
//
// Thread-safety: the language is set once on the main thread before a
// command runs; after that the texts may be read from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "marking/sheet_flags.h"

namespace xiti::cli {

// In every text of this header both views point at string literals, so the string_view that Say
// returns for one of these constants stays valid for the whole run. Say picks the English view for
// every language other than Chinese.
struct CliText {
  std::string_view english;
  std::string_view chinese;
};

// The language the texts are shown in; English until set.
void SetShownLanguage(Language language);
// This reads the atomic that SetShownLanguage writes. Say, the two-argument Say and SayCount all
// go through it, while SayIn uses the language it is handed instead.
Language ShownLanguage();
// "zh" or "en" (the values of --lang); nullopt for anything else.
std::optional<Language> ParseLanguage(std::string_view value);

// The text in the shown language.
std::string_view Say(const CliText& text);
// The text with "{n}" replaced by the n-th argument.
std::string Say(const CliText& text, std::initializer_list<std::string_view> arguments);
// The text in the given language, whatever the shown one is.
std::string SayIn(Language language, const CliText& text,
                  std::initializer_list<std::string_view> arguments = {});
// one or many, as count asks, with "{1}" replaced by the count.
std::string SayCount(int64_t count, const CliText& one, const CliText& many);

namespace texts {

// Where the user's data folder is, as the help names it.
#ifdef _WIN32
#define XITI_DATA_FOLDER_HELP "(%XITI_DATA_DIR% or %APPDATA%\\xiti)"
// Both Windows forms name "%APPDATA%\xiti" (one backslash once compiled) and never ".local/share".
// The help test checks for exactly these two things.
#define XITI_DATA_FOLDER_HELP_ZH "(%XITI_DATA_DIR% 或 %APPDATA%\\xiti)"
#else
// Elsewhere the English form names "~/.local/share/xiti" and never "APPDATA", as the help test
// checks. The Chinese form lists the same three places in the same order, joining the first two
// with "、".
#define XITI_DATA_FOLDER_HELP "($XITI_DATA_DIR, $XDG_DATA_HOME/xiti or ~/.local/share/xiti)"
#define XITI_DATA_FOLDER_HELP_ZH "($XITI_DATA_DIR、$XDG_DATA_HOME/xiti 或 ~/.local/share/xiti)"
#endif

// --help: its head, the commands' descriptions, the settings and its foot.
inline constexpr CliText kHelpHead{
    " - shuffled multiple-choice exercise sheets, marked automatically.\n\n"
    "Usage:\n"
    "  xiti                      open the window\n"
    "  xiti [options] COMMAND [arguments]\n\n"
    "Commands:\n",
    " - 生成打乱顺序的选择题习题,并自动批阅。\n\n"
    "用法:\n"
    "  xiti                      打开窗口\n"
    "  xiti [选项] 命令 [参数]\n\n"
    "命令:\n"};
// In each help text, every line after the first starts with six spaces so that it lines up under
// the command's description. The Chinese texts break at their own places, so the two languages
// need not have the same number of lines.
inline constexpr CliText kHelpBank{
    "import and check a bank (the built-in one without --bank); exit 1 when it is invalid\n"
    "      or FILE is missing, unreadable or empty (never replaced by the built-in bank)",
    "导入并检查题库(没有 --bank 时为内置题库);题库不合格,或 FILE 不存在、\n"
    "      无法读取或为空时退出状态为 1(从不以内置题库代替)"};
// The list of bank formats is written out by hand here. The command-line test expects the help to
// hold "a bank (" followed by the format table's names joined with ", " and " or ", then ";". Any
// change to that table therefore needs the same change to this English text.
inline constexpr CliText kHelpConvert{
    "a bank (line, aiken, gift, textbook or csv; found by its content or --from)\n"
    "      written in another format, to OUT (a new file) or the terminal (no -o, or -o -);\n"
    "      exit 1 when a question was skipped; --encoding utf-8 writes the line format in\n"
    "      UTF-8",
    "把题库(line、aiken、gift、textbook、csv;按内容或 --from 判断格式)\n"
    "      写成另一种格式,写到 OUT(一个新文件)或终端(不给 -o,或 -o -);\n"
    "      有题目被跳过时退出状态为 1;--encoding utf-8 以 UTF-8 写行格式"};
inline constexpr CliText kHelpSample{
    "show how a bank line must be laid out under the settings, with a shuffled example",
    "按当前设置显示题库一行的格式,并附一个打乱的示例"};
inline constexpr CliText kHelpFormats{
    "show the answer layout that marking recognises under the settings",
    "显示按当前设置批阅时能识别的作答格式"};
// The sheet file name is written the same way in both languages. kItIsSheet and kNoSheetToMark
// quote the same names ("打乱的习题[n].txt", "已批阅"), so a change to how sheets are named touches those
// texts as well.
inline constexpr CliText kHelpGenerate{
    "write shuffled sheets \"打乱的习题[n].txt\" from the built-in bank or FILE into DIR or the\n"
    "      current folder, printing each sheet's path; every question of the bank unless\n"
    "      --questions is given. --encoding: how FILE is read (default gbk; auto takes a\n"
    "      UTF-8 file as UTF-8); the sheets are GBK unless it is utf-8. What each sheet\n"
    "      asks is recorded in the user's data folder (or DIR) for marking, unless\n"
    "      --no-record or XITI_NO_RECORDS=1. --key writes the answer key, a row per\n"
    "      sheet; --key-long a row per question. --print writes every sheet of the run\n"
    "      into one HTML page for printing on A4 (a page per sheet, its code printed large,\n"
    "      an answer grid); --print-key a printable key booklet. The keys are never\n"
    "      written into the sheets' folder, which the pupils get; \"-\" is standard output",
    "从内置题库或 FILE 生成打乱的习题 \"打乱的习题[n].txt\",写入 DIR 或当前文件夹,\n"
    "      并显示每份习题的路径;不给 --questions 时包含题库的全部题目。\n"
    "      --encoding:FILE 的读法(默认 gbk;auto 把 UTF-8 文件按 UTF-8 读);\n"
    "      习题为 GBK,除非它是 utf-8。每份习题的题目记录在用户数据文件夹(或 DIR)\n"
    "      中供批阅使用,除非给出 --no-record 或 XITI_NO_RECORDS=1。--key 写答案,\n"
    "      每份习题一行;--key-long 每道题一行。--print 把本次的全部习题写成一个\n"
    "      供 A4 打印的 HTML 页面(每份一页,大字印出代码,附答题格);--print-key\n"
    "      写可打印的答案册。答案从不写进学生拿到的习题文件夹;\"-\" 为标准输出"};
// The exit-1 cases listed here go with kHelpFoot's statuses. In the out-of-memory test, a sheet
// too large for the run's memory makes mark exit 1 and leave that sheet unchanged.
inline constexpr CliText kHelpMark{
    "mark answered sheets against the built-in bank or FILE: the report goes in front of\n"
    "      each sheet, which is renamed \"已批阅\" + its name. A FOLDER means its .txt sheets\n"
    "      not marked yet, in name order. A class's test figures (mean, SD, KR-20, ...) are\n"
    "      printed. --summary writes a row per sheet (counts, score, the bank option chosen\n"
    "      for each question), --item-stats a row per bank question (facility,\n"
    "      discrimination, options chosen, flags), --responses a row per sheet and\n"
    "      question: CSV files for a spreadsheet; --report the class report as one HTML\n"
    "      page. --encoding: how the bank and the sheets are read (default gbk; auto takes\n"
    "      UTF-8 files as UTF-8); a UTF-8 sheet keeps UTF-8.\n"
    "      A sheet whose generation was recorded is marked against its record: deleted\n"
    "      questions count as unanswered, the right code comes from the record and the bank.\n"
    "      --void: bank lines counted for nobody; --penalty F: F of a point (0 to 1) off per\n"
    "      wrong answer (not blank or invalid). --again: replace the report of sheets marked\n"
    "      before, keeping their name; --dry-run: print old and new results, touch no sheet.\n"
    "      --answers: answers typed from paper, rows \"name,sheet code,answers\" (one code per\n"
    "      question, a blank, - or _ for none), each marked against its sheet's record.\n"
    "      Exit 1 when a sheet is missing, not recognised or cannot be written, or a row\n"
    "      of --answers cannot be marked",
    "按内置题库或 FILE 批阅已作答的习题:批阅结果写在每份习题的开头,文件改名为\n"
    "      \"已批阅\" + 原名。FOLDER 表示其中尚未批阅的 .txt 习题,按文件名顺序。\n"
    "      显示全班的测验统计(平均分、标准差、KR-20 等)。--summary 每份习题写一行\n"
    "      (计数、得分、每题所选的题库选项),--item-stats 每道题库题目写一行(难度、\n"
    "      区分度、各选项人数、标记),--responses 每份习题的每道题写一行:均为供电子\n"
    "      表格使用的 CSV 文件;--report 把全班报告写成一个 HTML 页面。--encoding:\n"
    "      题库和习题的读法(默认 gbk;auto 把 UTF-8 文件按 UTF-8 读);UTF-8 的习题\n"
    "      仍为 UTF-8。\n"
    "      生成时有记录的习题按记录批阅:删去的题目算未作答,正确代码取自记录和题库。\n"
    "      --void:对所有人都不计分的题库行;--penalty F:每答错一题(空白或无效不算)\n"
    "      扣 F 分(0 到 1)。--again:替换以前批阅过的习题的批阅结果,保留文件名;\n"
    "      --dry-run:显示旧结果和新结果,不改动任何习题。\n"
    "      --answers:从纸上录入的答案,每行 \"姓名,习题代码,答案\"(每题一个代码,\n"
    "      空格、- 或 _ 表示未答),每行按其习题的记录批阅。\n"
    "      有习题不存在、无法识别或无法写入,或 --answers 有一行无法批阅时\n"
    "      退出状态为 1"};
// The adjacent string literals are joined at compile time, so the platform's data-folder wording
// from XITI_DATA_FOLDER_HELP or its Chinese form sits in the middle of the text without any "{n}".
inline constexpr CliText kHelpRecords{
    "the sheet records kept for marking, one per generation run, in the user's data folder\n"
    "      " XITI_DATA_FOLDER_HELP
    " or DIR: list them,\n"
    "      or remove the runs TAG... (or all of them)",
    "为批阅保存的习题记录,每次生成一份,位于用户数据文件夹\n"
    "      " XITI_DATA_FOLDER_HELP_ZH
    " 或 DIR:列出记录,\n"
    "      或删除 TAG... 各次生成的记录(或全部记录)"};
// This command writes to a new file only. Both it and kHelpExtractDups refuse an existing OUTPUT
// (kExists says so), and "-" sends the lines to standard output.
inline constexpr CliText kHelpRemoveDups{
    "one copy of every distinct non-empty line of FILE (lines end with CR LF, LF or CR), "
    "sorted by bytes, each written with CR LF; written to a new file in the temp folder, or to "
    "OUTPUT, which must not exist (\"-\": standard output)",
    "FILE 中每个不同的非空行各取一份(行以 CR LF、LF 或 CR 结尾),按字节排序,\n"
    "      每行以 CR LF 结尾;写到临时文件夹中的一个新文件,或写到尚不存在的\n"
    "      OUTPUT(\"-\":标准输出)"};
// For the lines "b", "a", "b" and an empty line, remove-dups gives "a", "b" while this command
// gives "b", "b". Both drop the empty line and sort by bytes.
inline constexpr CliText kHelpExtractDups{
    "every copy of each non-empty line found more than once in FILE, sorted by bytes; "
    "written to a new file in the temp folder, or to OUTPUT, which must not exist (\"-\": "
    "standard output)",
    "FILE 中出现不止一次的每个非空行的全部副本,按字节排序;写到临时文件夹中的\n"
    "      一个新文件,或写到尚不存在的 OUTPUT(\"-\":标准输出)"};
// DIR defaults to the desktop folder. The texts under the check-update heading below are this
// command's own usage and failure messages.
inline constexpr CliText kHelpCheckUpdate{
    "read the release page; download a newer package into DIR (default: the desktop folder)",
    "读取发布页面;把更新的软件包下载到 DIR(默认:桌面文件夹)"};

// Settings take UTF-8 text whatever language is shown. The defaults quoted in the texts below are
// only wording, so they must be kept in step with the real defaults by hand.
inline constexpr CliText kHelpSettings{"\nSettings (the window's fields; texts in UTF-8):\n",
                                       "\n设置(窗口中的各栏;文字为 UTF-8):\n"};
inline constexpr CliText kHelpSeparator{"bank field separator (default \"//\")",
                                        "题库分隔符(默认 \"//\")"};
// There are four default labels, one for each of the four default codes in kHelpCodes ("A:" with
// "A", and so on). Both lists are split at commas.
inline constexpr CliText kHelpLabels{"option labels, comma-separated (default \"A:,B:,C:,D:\")",
                                     "选项题标,以逗号分隔(默认 \"A:,B:,C:,D:\")"};
inline constexpr CliText kHelpLeft{"left answer wrapper (default \"(\")",
                                   "答案左包裹符号(默认 \"(\")"};
inline constexpr CliText kHelpRight{"right answer wrapper (default \")\")",
                                    "答案右包裹符号(默认 \")\")"};
inline constexpr CliText kHelpCodes{"answer codes, comma-separated (default \"A,B,C,D\")",
                                    "填写格式,以逗号分隔(默认 \"A,B,C,D\")"};
// The default is one sheet; a value of 0 gets kSheetsAboveZero.
inline constexpr CliText kHelpSheets{"number of sheets to generate (default 1)",
                                     "生成习题的份数(默认 1)"};
// When not given, every line of the loaded bank goes on each sheet; kQuestionsAboveZero refuses 0.
inline constexpr CliText kHelpQuestions{
    "questions per sheet (default: all lines of the loaded bank)",
    "每份习题的题数(默认:已导入题库的全部行)"};
// The option column is padded to the same width as the usage lines. The tests expect status 2 for
// bad usage, such as an unknown command or "--out x generate", and status 1 for inputs refused as
// too large, matching the statuses stated here.
inline constexpr CliText kHelpFoot{
    "  --preset 1|2|3        a format preset (labels, wrappers, codes) applied before the\n"
    "                        options above\n"
    "  --clock MS            fix the millisecond clock, so that a result can be made again\n"
    "  --output utf-8        print UTF-8 also into a pipe or file (Windows prints there in\n"
    "                        the console's code page unless asked; XITI_OUTPUT=utf-8)\n"
    "  --lang zh|en          the language of these texts (default: the user's language)\n"
    "  --help, --version\n\n"
    "Exit status: 0 success, 1 the operation failed, something was not recognised or\n"
    "an output was refused (a link, a device, a pipe, an input of the run or a sheet),\n"
    "2 bad usage or an unusable option value. Every option that names a file to write\n"
    "takes \"-\" for standard output.\n",
    "  --preset 1|2|3        格式预设(题标、包裹符号、填写格式),在上面的选项之前应用\n"
    "  --clock MS            固定毫秒时钟,以便重现同样的结果\n"
    "  --output utf-8        输出到管道或文件时也用 UTF-8(Windows 默认在那里使用控制台的\n"
    "                        代码页;XITI_OUTPUT=utf-8)\n"
    "  --lang zh|en          这些文字的语言(默认:用户的语言)\n"
    "  --help, --version\n\n"
    "退出状态:0 成功;1 操作失败、有内容无法识别或输出被拒绝(链接、设备、管道、\n"
    "本次的输入文件或习题);2 用法错误或选项值不可用。每个指定输出文件的选项\n"
    "都可用 \"-\" 表示标准输出。\n"};

// Bad usage and failures.
inline constexpr CliText kSeeHelp{"(see 'xiti --help')", "(参见 'xiti --help')"};
// {1} is the option as typed; the test with "--no-such-option x" expects exit status 2 and a
// message.
inline constexpr CliText kUnknownOption{"unknown option '{1}'", "未知选项 '{1}'"};
// {1} is the option's name; the test passes a bare "--separator" as its last word, which has no
// value after it.
inline constexpr CliText kOptionNeedsValue{"option '{1}' needs a value", "选项 '{1}' 需要一个值"};
inline constexpr CliText kOptionTakesNoValue{"option '{1}' takes no value", "选项 '{1}' 不带值"};
inline constexpr CliText kNoCommand{"no command given", "没有给出命令"};
// {1} is the word given in the command's place.
inline constexpr CliText kUnknownCommand{"unknown command '{1}'", "未知命令 '{1}'"};
// ParseLanguage matches only the exact strings "zh" and "en", so "--lang ZH" reaches this text
// with {1} = "ZH".
inline constexpr CliText kBadLang{"--lang takes zh or en, not '{1}'",
                                  "--lang 的值为 zh 或 en,而不是 '{1}'"};
inline constexpr CliText kBadPreset{"--preset takes 1, 2 or 3", "--preset 的值为 1、2 或 3"};
// {1} is the option's name, so this one text serves every option that takes a count.
inline constexpr CliText kBadCount{"{1} takes a plain decimal number from 1 to 2147483647",
                                   "{1} 的值为 1 到 2147483647 的十进制整数"};
inline constexpr CliText kNotGbk{"{1} holds characters that GBK cannot hold",
                                 "{1} 含有 GBK 无法表示的字符"};
inline constexpr CliText kBadOutput{"--output takes utf-8", "--output 的值为 utf-8"};
inline constexpr CliText kBadClock{"--clock takes a number of milliseconds (0 to 4294967295)",
                                   "--clock 的值为毫秒数(0 到 4294967295)"};
// The out-of-memory test looks for "not enough memory" (which this text and kSortOutOfMemory both
// contain) from remove-dups and extract-dups. It then checks that only the inputs are left in the
// folder, which is what the second half of this text states.
inline constexpr CliText kOutOfMemory{
    "not enough memory to finish (is an input file too large?); no file was left half-written",
    "内存不足,无法完成(输入文件是否太大?);没有留下写了一半的文件"};
inline constexpr CliText kNameNotGbk{
    "the file name '{1}' holds characters that the tool cannot use in a file name (GBK)",
    "文件名 '{1}' 含有本工具无法用于文件名的字符(GBK)"};
// {1} is the window program's name; kCannotStartWindowProgram takes that name as {1} and the
// reason as {2}.
inline constexpr CliText kNoWindowProgram{
    "the window program ({1}) is not installed beside this program; run 'xiti --help' for the "
    "commands.",
    "窗口程序({1})没有安装在本程序旁边;运行 'xiti --help' 查看命令。"};
inline constexpr CliText kCannotStartWindow{"cannot start the window: {1}", "无法打开窗口:{1}"};
inline constexpr CliText kCannotStartWindowProgram{"cannot start the window program {1}: {2}",
                                                   "无法启动窗口程序 {1}:{2}"};
inline constexpr CliText kNoWindow{"this build has no window; run 'xiti --help' for the commands.",
                                   "此版本没有窗口;运行 'xiti --help' 查看命令。"};

// bank, sample, formats.
inline constexpr CliText kBankNoArguments{"bank takes no arguments (use --bank FILE)",
                                          "bank 不带参数(请用 --bank FILE)"};
inline constexpr CliText kBankNeedsFile{"--bank needs a file name", "--bank 需要一个文件名"};
// This and kBankQuestions are prefixes that end in a space, with no "{n}", so the value is put
// after them.
inline constexpr CliText kBankStatus{"status: ", "状态: "};
inline constexpr CliText kBankQuestions{"questions: ", "题数: "};
// {1} is a number of options and {2} the number of questions with that many. Unlike most texts
// here, it ends in its own newline.
inline constexpr CliText kBankWithOptions{"with {1} options: {2}\n", "{1}个选项的题: {2}\n"};
inline constexpr CliText kSampleNoArguments{"sample takes no arguments", "sample 不带参数"};
inline constexpr CliText kFormatsNoArguments{"formats takes no arguments", "formats 不带参数"};
// These are the only three encodings named; {1} is the refused value as typed.
inline constexpr CliText kBadEncoding{"--encoding takes gbk, utf-8 or auto, not '{1}'",
                                      "--encoding 的值为 gbk、utf-8 或 auto,而不是 '{1}'"};
inline constexpr CliText kBankMissing{"cannot read the bank '{1}': no such file",
                                      "无法读取题库 '{1}':文件不存在"};
inline constexpr CliText kBankIsPipe{
    "cannot read the bank '{1}': it is a named pipe or device, not a file; save the bank to a "
    "file first",
    "无法读取题库 '{1}':它是命名管道或设备,不是文件;请先把题库存为文件"};
inline constexpr CliText kBankUnopened{"cannot read the bank '{1}': it cannot be opened",
                                       "无法读取题库 '{1}':无法打开"};
// This is a note, not a failure: the bank is still read as GBK.
inline constexpr CliText kBankLooksUtf8{
    "note: the bank '{1}' looks like UTF-8 text; it is read as GBK (see --encoding auto)",
    "注意:题库 '{1}' 看来是 UTF-8 文本;按 GBK 读取(参见 --encoding auto)"};
// {1} is the file, {2} the encoding it was read in and {3} the first line that does not decode.
inline constexpr CliText kBankBadEncoding{
    "the bank '{1}' is not {2} text (line {3}); see --encoding gbk or auto",
    "题库 '{1}' 不是 {2} 文本(第 {3} 行);参见 --encoding gbk 或 auto"};
// A file whose first byte is zero counts as holding no text, just like an empty file.
inline constexpr CliText kBankEmpty{
    "the bank '{1}' holds no text (it is empty or starts with a zero byte)",
    "题库 '{1}' 没有文字(它是空的,或以零字节开头)"};
// {2} is the format the bank was found to be in, and {3} the number of questions loaded.
inline constexpr CliText kBankForeign{"the bank '{1}' is {2}: {3} questions loaded",
                                      "题库 '{1}' 为 {2} 格式:已导入 {3} 道题"};
inline constexpr CliText kSkippedQuestion{"skipped the question at line {1}: {2}",
                                          "跳过第 {1} 行的题目:{2}"};
inline constexpr CliText kBankUnheld{
    "line {1} of the bank '{2}' holds a character that GBK cannot hold; the tool works in GBK",
    "题库 '{2}' 第 {1} 行含有 GBK 无法表示的字符;本工具使用 GBK"};
// The text ends with an open parenthesis (a full-width one in Chinese), so what is put after it
// has to close it.
inline constexpr CliText kBankDoesNotFit{"the bank does not fit the settings (", "题库与设置不符("};
// The out-of-memory test expects this message with {1} = "big.txt" from both the bank and the
// generate commands, together with exit status 1.
inline constexpr CliText kBankTooLarge{
    "cannot read the bank '{1}': it is too large for the memory this run may use",
    "无法读取题库 '{1}':它太大,超出本次运行可用的内存"};

// records.
inline constexpr CliText kRecordsNeedsAction{"records needs 'list' or 'remove'",
                                             "records 需要 'list' 或 'remove'"};
inline constexpr CliText kRecordsListNoArguments{"records list takes no arguments",
                                                 "records list 不带参数"};
// There are four fields separated by two spaces; Chinese joins {3} and {4} with a full-width comma
// and no space.
inline constexpr CliText kRecordsRun{"{1}  {2}  {3}, {4}", "{1}  {2}  {3},{4}"};
// This pair goes through SayCount: 1 gives "1 sheet" and any other count gives "N sheets". In
// Chinese both forms read the same, because the noun does not change with the count.
inline constexpr CliText kOneSheet{"{1} sheet", "{1} 份习题"};
inline constexpr CliText kManySheets{"{1} sheets", "{1} 份习题"};
inline constexpr CliText kOneQuestion{"{1} question", "{1} 道题"};
inline constexpr CliText kManyQuestions{"{1} questions", "{1} 道题"};
inline constexpr CliText kNoRecords{"no records in {1}", "{1} 中没有记录"};
inline constexpr CliText kUnknownRecordsAction{"unknown records action '{1}'",
                                               "未知的 records 操作 '{1}'"};
inline constexpr CliText kTagsOrAll{"records remove takes tags or --all, not both",
                                    "records remove 接受标签或 --all,不能两者都给"};
inline constexpr CliText kRemoveNeedsTags{
    "records remove needs the tags of runs (see 'xiti records list') or --all",
    "records remove 需要各次生成的标签(参见 'xiti records list')或 --all"};
inline constexpr CliText kLogNotRemoved{"cannot remove the marking log's entries of '{1}'",
                                        "无法删除批阅日志中 '{1}' 的条目"};
inline constexpr CliText kRemoved{"removed {1}", "已删除 {1}"};
inline constexpr CliText kRunNotRemoved{"run '{1}' not removed: {2}", "未删除 '{1}':{2}"};
// Fragments like this one, kOrNoRecord and kNoRecordDoesWithout begin with "; " or ", " and carry
// no "{n}", so they are added to the end of another message.
inline constexpr CliText kGiveDataDir{"; give --data-dir DIR or set XITI_DATA_DIR",
                                      ";请给出 --data-dir DIR 或设置 XITI_DATA_DIR"};
inline constexpr CliText kOrNoRecord{", or --no-record to do without records",
                                     ",或用 --no-record 不保存记录"};
inline constexpr CliText kNoRecordDoesWithout{"; --no-record does without records",
                                              ";--no-record 可不保存记录"};
inline constexpr CliText kRecordFault{"note: sheet records: {1}", "注意:习题记录:{1}"};

// remove-dups, extract-dups.
inline constexpr CliText kOneFile{"give exactly one FILE to read", "请给出恰好一个要读的 FILE"};
// {1} is the file and {2} the reason it cannot be read.
inline constexpr CliText kCannotRead{"cannot read '{1}': {2}", "无法读取 '{1}':{2}"};
inline constexpr CliText kIsFolder{"'{1}' is a folder, not a text file",
                                   "'{1}' 是文件夹,不是文本文件"};
inline constexpr CliText kIsPipe{
    "'{1}' is a named pipe or device, not a text file; save its text to a file first",
    "'{1}' 是命名管道或设备,不是文本文件;请先把它的文字存为文件"};
// This is a fixed limit on file size, stated apart from the memory messages; a file under 2 GB can
// still fail with kSortOutOfMemory.
inline constexpr CliText kTooLarge{"'{1}' is too large: files up to 2 GB can be read",
                                   "'{1}' 太大:只能读取 2 GB 以内的文件"};
// Existing files are refused instead of replaced; the parenthesis states that rule to the user.
inline constexpr CliText kExists{
    "'{1}' already exists; choose a new name (it is never overwritten)",
    "'{1}' 已存在;请另选一个名字(已有文件从不覆盖)"};
inline constexpr CliText kNoTempFolder{"there is no temp folder to sort the lines in",
                                       "没有可用于排序各行的临时文件夹"};
// {1} is the input file; the text holds "not enough memory", which the out-of-memory test looks
// for.
inline constexpr CliText kSortOutOfMemory{"not enough memory to sort the lines of '{1}'",
                                          "内存不足,无法排序 '{1}' 的各行"};
inline constexpr CliText kCouldNotWrite{"could not write '{1}'", "无法写入 '{1}'"};
inline constexpr CliText kCouldNotWriteTemp{"could not write the result file in the temp folder",
                                            "无法在临时文件夹中写入结果文件"};
inline constexpr CliText kCouldNotReadBack{"could not read the result back from the temp folder",
                                           "无法从临时文件夹读回结果"};

// check-update.
inline constexpr CliText kCheckUpdateNoArguments{"check-update takes no arguments",
                                                 "check-update 不带参数"};
inline constexpr CliText kUrlNeedsAddress{"--url needs an address", "--url 需要一个地址"};
inline constexpr CliText kDownloadNeedsFolder{"--download needs a folder",
                                              "--download 需要一个文件夹"};
// {1} is the path and {2} the reason it cannot be used.
inline constexpr CliText kCannotUse{"cannot use '{1}': {2}", "无法使用 '{1}':{2}"};
inline constexpr CliText kNotAFolder{"'{1}' is not a folder", "'{1}' 不是文件夹"};
inline constexpr CliText kUpdateRunning{"an update is already running", "已有一个更新正在进行"};

// Outputs (output_option.h).
inline constexpr CliText kOutputNeedsName{"{1} needs a file name (or '-', standard output)",
                                          "{1} 需要一个文件名(或 '-',标准输出)"};
// {1} is the option naming the output, {2} the path and {3} the reason. The reasons below are
// written as lowercase clauses that fit the {3} slot.
inline constexpr CliText kCannotWriteOutput{"cannot write {1} '{2}': {3}",
                                            "无法写入 {1} '{2}':{3}"};
inline constexpr CliText kNoSuchFolder{"no such folder", "文件夹不存在"};
inline constexpr CliText kItIsFolder{"it is a folder", "它是文件夹"};
// A symbolic link is refused whatever it points at; it is neither written through nor replaced.
inline constexpr CliText kItIsLink{"it is a symbolic link (never written through or replaced)",
                                   "它是符号链接(从不经由它写入或替换它)"};
inline constexpr CliText kItIsDevice{"it is not a regular file (a device or a pipe)",
                                     "它不是普通文件(而是设备或管道)"};
// The protected names are the generated sheet name and the "已批阅" prefix that marking adds.
inline constexpr CliText kItIsSheet{"it is named as a sheet (打乱的习题[n].txt or 已批阅...)",
                                    "它的名字是习题的名字(打乱的习题[n].txt 或 已批阅...)"};
// The interrupted-run test checks that inputs keep their exact bytes; refusing to write over an
// input holds to the same rule when nothing is interrupted.
inline constexpr CliText kItIsInput{"it is an input of this run", "它是本次运行的输入文件"};
// {1} and {2} are the two options that both gave "-"; only one output may go to standard output.
inline constexpr CliText kBothStandardOutput{
    "{1} and {2} both name '-'; at most one output goes to standard output",
    "{1} 和 {2} 都是 '-';最多只有一个输出可写到标准输出"};
// {1} and {2} are two options whose paths reach the same file.
inline constexpr CliText kSameFile{"{1} and {2} name the same file", "{1} 和 {2} 是同一个文件"};
inline constexpr CliText kCannotWriteStandardOutput{"cannot write {1} to standard output",
                                                    "无法把 {1} 写到标准输出"};
inline constexpr CliText kCannotWriteNamed{"cannot write {1} '{2}'", "无法写入 {1} '{2}'"};
// {1} is what was written and {2} where it was written.
inline constexpr CliText kWrittenTo{"{1} written to {2}", "{1} 已写入 {2}"};

// generate.
inline constexpr CliText kGenerateNoArguments{"generate takes no arguments (see --out)",
                                              "generate 不带参数(参见 --out)"};
inline constexpr CliText kOutNeedsFolder{"--out needs a folder", "--out 需要一个文件夹"};
inline constexpr CliText kCannotWriteInto{"cannot write into '{1}': no such folder",
                                          "无法写入 '{1}':文件夹不存在"};
// This and kQuestionsAboveZero refuse a count of 0, while kBadCount covers text that is not a
// plain number.
inline constexpr CliText kSheetsAboveZero{"--sheets needs a number of sheets above 0",
                                          "--sheets 需要大于 0 的份数"};
inline constexpr CliText kQuestionsAboveZero{"--questions needs a number of questions above 0",
                                             "--questions 需要大于 0 的题数"};
// {1} is the key option, {2} its path and {3} the sheets' folder. The key must not end up beside
// the sheets the pupils get.
inline constexpr CliText kKeyInSheetFolder{
    "cannot write {1} '{2}': it is in the folder the sheets go to ('{3}'), which the pupils "
    "get; write the key elsewhere (see --out)",
    "无法写入 {1} '{2}':它在习题所写入的文件夹('{3}')中,学生会拿到这个文件夹;"
    "请把答案写到别处(参见 --out)"};
inline constexpr CliText kNotInUtf8{"the sheet {1} could not be written in UTF-8; it stays in GBK",
                                    "习题 {1} 无法写成 UTF-8;仍为 GBK"};
inline constexpr CliText kNoRecordNoSheet{"no sheet written, as their record cannot be kept: {1}",
                                          "没有写入习题,因为无法保存它们的记录:{1}"};
// {1} is the reason. The sheets were still written, but without a record they can be marked only
// from the options printed on them.
inline constexpr CliText kRecordNotKept{
    "the sheets' record was not kept ({1}); they can only be marked from their own options",
    "习题的记录没有保存({1});只能按习题自身的选项批阅"};
inline constexpr CliText kPrintedWithoutCode{
    "note: the printed sheets carry no code, as no record was kept; answers typed from them "
    "cannot be marked",
    "注意:打印的习题没有代码,因为没有保存记录;从中录入的答案无法批阅"};
inline constexpr CliText kNoSheetWritten{"no sheet written: {1}", "没有写入习题:{1}"};
// The order is reversed in Chinese: with {"3", "5"} English reads "3 of 5 sheets written" and
// Chinese reads "5 份习题中写入了 3 份".
inline constexpr CliText kSomeSheetsWritten{"{1} of {2} sheets written",
                                            "{2} 份习题中写入了 {1} 份"};
inline constexpr CliText kNextSheetNotWritten{"; the next sheet could not be written",
                                              ";下一份习题无法写入"};

// convert.
inline constexpr CliText kConvertOneFile{"convert takes one FILE", "convert 只接受一个 FILE"};
// {1} is the list of formats that can be written, joined with kListBetween and kListLast.
inline constexpr CliText kConvertNeedsTo{"convert needs --to {1}", "convert 需要 --to {1}"};
// {1} is the list of formats and {2} the refused value. The test runs "convert x --to nothing" and
// expects the export names joined with ", " and " or " in the output.
inline constexpr CliText kBadTo{"--to takes {1}, not '{2}'", "--to 的值为 {1},而不是 '{2}'"};
inline constexpr CliText kBadFrom{"--from takes {1}, not '{2}'", "--from 的值为 {1},而不是 '{2}'"};
inline constexpr CliText kCannotReadFile{"cannot read '{1}'", "无法读取 '{1}'"};
// In Chinese the file {2} comes before the line {1}.
inline constexpr CliText kFileBadEncoding{"line {1} of '{2}' is not {3} text",
                                          "'{2}' 第 {1} 行不是 {3} 文本"};
inline constexpr CliText kFileProblem{"'{1}': {2}", "'{1}':{2}"};
// The text ends in ": ", so the detail of what could not be kept is put after it.
inline constexpr CliText kNotExactly{
    "question {1} (line {2}) cannot be written as {3} exactly: {4}: ",
    "第 {1} 题(第 {2} 行)无法准确写成 {3}:{4}:"};
// {1} is the number read, {2} the format, {3} how it was chosen and {4} the number written;
// Chinese reorders these.
inline constexpr CliText kConverted{"read {1} questions as {2} ({3}), wrote {4}",
                                    "按 {2}({3})读入 {1} 道题,写出 {4} 道"};
inline constexpr CliText kNothingToWrite{"no question to write", "没有可写的题目"};
inline constexpr CliText kNoFileMade{"; no file was made", ";没有生成文件"};
// The out-of-memory test expects the start of this text, "cannot convert 'big.txt': it is too
// large", with exit status 1 and no out.csv left behind.
inline constexpr CliText kConvertTooLarge{
    "cannot convert '{1}': it is too large for the memory this run may use",
    "无法转换 '{1}':它太大,超出本次运行可用的内存"};
// A list's joins: "a, b or c".
inline constexpr CliText kListBetween{", ", "、"};
// The joins give "a, b or c" in English and "a、b 或 c" in Chinese.
inline constexpr CliText kListLast{" or ", " 或 "};

// mark. What is said of a sheet that was not marked goes into the class
// files too, in English there whatever the language shown.
inline constexpr CliText kEmptySheetName{"a sheet name is empty", "有一个习题文件名为空"};
// SayIn with Language::kEnglish gives the English form of these texts whatever the shown language
// is.
inline constexpr CliText kNoSuchSheet{"cannot read the sheet '{1}': no such file or folder",
                                      "无法读取习题 '{1}':文件或文件夹不存在"};
inline constexpr CliText kSheetNotAFile{"cannot read the sheet '{1}': it is not a file",
                                        "无法读取习题 '{1}':它不是文件"};
inline constexpr CliText kCannotReadFolder{"cannot read the folder '{1}'", "无法读取文件夹 '{1}'"};
inline constexpr CliText kSheetIsOutput{"'{1}' is a sheet of this run and cannot take its results",
                                        "'{1}' 是本次批阅的习题,不能用来保存结果"};
// Sheets whose names start with "已批阅" are left out when a folder is named, so a folder holding
// only marked sheets reaches this text.
inline constexpr CliText kNoSheetToMark{
    "no answered sheet to mark (a folder's sheets named \"已批阅...\" are marked already)",
    "没有要批阅的已作答习题(文件夹中名为 \"已批阅...\" 的习题已经批阅过)"};
inline constexpr CliText kNamedAsMarked{"named as marked, but not marked here",
                                        "名为已批阅,但不是在这里批阅的"};
inline constexpr CliText kSheetNameNotGbk{
    "its name holds characters that the tool cannot use (GBK)",
    "它的名字含有本工具无法使用的字符(GBK)"};
// This text has no "{n}". The out-of-memory test expects "big2.txt: it is too large for the memory
// this run may use; left unchanged", which is this text followed by kLeftUnchanged.
inline constexpr CliText kSheetTooLarge{"it is too large for the memory this run may use",
                                        "它太大,超出本次运行可用的内存"};
// {1} is the encoding the sheet was read in.
inline constexpr CliText kSheetBadEncoding{"it is not {1} text (see --encoding gbk or auto)",
                                           "它不是 {1} 文本(参见 --encoding gbk 或 auto)"};
inline constexpr CliText kNoReportToReplace{"carries no report of ours to replace",
                                            "没有本工具写的批阅结果可以替换"};
inline constexpr CliText kNoQuestionFound{"no question found", "没有找到题目"};
inline constexpr CliText kQuestionNotRecognised{"question {1} not recognised", "第 {1} 题无法识别"};
inline constexpr CliText kAllRight{"all right", "全部正确"};
inline constexpr CliText kOldAnswers{"answers {1}", "答案 {1}"};
inline constexpr CliText kOldRight{" right {1}", " 正确 {1}"};
// The singular and plural forms are chosen by the count of questions. English ends on the noun,
// while the Chinese ends with "第", which kEditedQuestionEnd closes with " 题"; the English End is
// empty.
inline constexpr CliText kEditedQuestion{"; text edited, judged at its recorded place: question",
                                         ";题目文字被改动,按出题记录的位置评判:第"};
inline constexpr CliText kEditedQuestions{"; text edited, judged at its recorded place: questions",
                                          ";题目文字被改动,按出题记录的位置评判:第"};
inline constexpr CliText kEditedQuestionEnd{"", " 题"};
// This follows the same pattern as kEditedQuestion: the Chinese opens with "第", kChangedLinesEnd
// closes it with " 行" and the English End is empty.
inline constexpr CliText kChangedLine{
    "; changed in the bank since generation, counted for nobody: bank line",
    ";生成后题库中已改动,对所有人都不计分:题库第"};
inline constexpr CliText kChangedLines{
    "; changed in the bank since generation, counted for nobody: bank lines",
    ";生成后题库中已改动,对所有人都不计分:题库第"};
inline constexpr CliText kChangedLinesEnd{"", " 行"};
// In this third pair, kNotInRecordEnd closes only the Chinese, with " 题".
inline constexpr CliText kNotInRecord{"; not in its record, not counted: question",
                                      ";不在其记录中,不计分:第"};
inline constexpr CliText kNotInRecords{"; not in its record, not counted: questions",
                                       ";不在其记录中,不计分:第"};
inline constexpr CliText kNotInRecordEnd{"", " 题"};
// This text begins with "; " to follow a result, while kVoidedCount carries the same count without
// it.
inline constexpr CliText kVoided{"; {1} voided", ";{1} 道作废"};
// {1} is the score as a number; the percent sign is part of the text.
inline constexpr CliText kScore{"; score {1}%", ";得分 {1}%"};
inline constexpr CliText kChangedSinceGeneration{"{1} changed in the bank since generation",
                                                 "{1} 道生成后在题库中已改动"};
inline constexpr CliText kVoidedCount{"{1} voided", "{1} 道作废"};
inline constexpr CliText kNothingJudged{"no question could be judged", "没有可以评判的题目"};
inline constexpr CliText kLeftUnchanged{"; left unchanged", ";未改动"};
inline constexpr CliText kMarkedMeanwhile{"marked by another run meanwhile; skipped",
                                          "其间已被另一次批阅批阅;已跳过"};
// The text ends with "renamed to ", so the new name is put after it.
inline constexpr CliText kOnlyRenamed{
    "marked by a run that stopped before renaming it; renamed to ",
    "曾被一次在改名前中止的批阅批阅;已改名为 "};
inline constexpr CliText kClaimedElsewhere{"another run is marking it; skipped",
                                           "另一次批阅正在批阅它;已跳过"};
inline constexpr CliText kChangedWhileMarked{
    "it changed or was replaced while it was marked; left unchanged",
    "批阅期间它被改动或替换;未改动"};
inline constexpr CliText kNotReopened{"cannot be opened for writing", "无法打开以写入"};
inline constexpr CliText kNotWritten{"the marked sheet could not be written",
                                     "批阅后的习题无法写入"};
// The text ends with "now ", so the new result is put after it.
inline constexpr CliText kWasNow{"was {1}; now ", "原为 {1};现为 "};
// The English has a leading space and plain parentheses; the Chinese has no space and full-width
// parentheses.
inline constexpr CliText kSheetCode{" (sheet {1})", "(习题 {1})"};
inline constexpr CliText kCommaAllRight{", all right", ",全部正确"};
// {1} is a count; as with kSheetCode, the Chinese has no leading space and uses full-width
// parentheses.
inline constexpr CliText kNotCounted{" ({1} not counted)", "({1} 道不计分)"};
// {1}: the counts of kCountWrong, kCountBlank and kCountInvalid.
inline constexpr CliText kWrong{", {1}: {2} (answers ", ",{1}:{2}(答案 "};
// This text, kCountBlank and kCountInvalid each take one count; kWrong then opens "(answers ",
// kWrongRight goes between each given and right answer, and kWrongEnd closes the parenthesis.
inline constexpr CliText kCountWrong{"{1} wrong", "{1} 道答错"};
inline constexpr CliText kCountBlank{"{1} blank", "{1} 道未答"};
inline constexpr CliText kCountInvalid{"{1} invalid", "{1} 道无效"};
inline constexpr CliText kWrongRight{" right ", " 正确 "};
inline constexpr CliText kWrongEnd{")", ")"};
// This text is a clause beginning "; " that tells the user the sheet's file owner has changed to
// them.
inline constexpr CliText kOwnerLost{
    "; its owner could not be kept (it is now yours), so everyone who could read the sheet can "
    "read it",
    ";无法保留其所有者(现在归你所有),因此原先能读这份习题的人都能读它"};
inline constexpr CliText kDryRun{"; not written (dry run)", ";未写入(试运行)"};
inline constexpr CliText kMarkedAgain{"; marked again", ";已重新批阅"};
inline constexpr CliText kMarkedAs{"; marked as ", ";已批阅为 "};
// {1} is the sheet's name, which --again keeps instead of renaming.
inline constexpr CliText kKeepsName{"; the report is in the sheet, which keeps its name ({1})",
                                    ";批阅结果已写入习题,习题保留原名({1})"};
// This and kNameTaken are the reasons the "已批阅" name cannot be given to a sheet.
inline constexpr CliText kNameTooLong{"the marked name would be longer than a file name may be",
                                      "批阅后的文件名会超过文件名的长度上限"};
inline constexpr CliText kNameTaken{"the marked name is taken", "批阅后的文件名已被占用"};
inline constexpr CliText kFlagged{"flagged: ", "标记: "};
inline constexpr CliText kBadVoid{"--void takes bank line numbers, such as 4,12",
                                  "--void 的值为题库行号,例如 4,12"};
// Both a decimal and a fraction are shown as examples, and the value must lie from 0 to 1.
inline constexpr CliText kBadPenalty{
    "--penalty takes a share of a point from 0 to 1, such as 0.25 or 1/3",
    "--penalty 的值为 0 到 1 之间的分值,例如 0.25 或 1/3"};
inline constexpr CliText kCannotReadAnswers{"cannot read --answers '{1}'",
                                            "无法读取 --answers '{1}'"};
// This is the same as kCannotReadAnswers, with the reason as {2}.
inline constexpr CliText kCannotReadAnswersWhy{"cannot read --answers '{1}': {2}",
                                               "无法读取 --answers '{1}':{2}"};
inline constexpr CliText kNoAnswerRows{"--answers '{1}' has no row of answers to mark",
                                       "--answers '{1}' 中没有要批阅的答案行"};
// {1} is the number typed, {2} the number the sheet asks and {3} the sheet; Chinese gives {2}
// before {1}.
inline constexpr CliText kFewTyped{"; only {1} of {2} answers typed, the rest counted blank ({3})",
                                   ";{2} 个答案中只录入了 {1} 个,其余算作空白({3})"};
inline constexpr CliText kLogNotWritten{"note: the marking log was not written ({1})",
                                        "注意:批阅日志没有写入({1})"};
// This note is given when sheets were marked but the log could not be written; without the log, a
// later run cannot tell them from sheets that only look marked.
inline constexpr CliText kLogNotWrittenMarked{
    "note: the marking log was not written ({1}); the sheets are marked, but a later run cannot "
    "tell them from sheets that only look marked",
    "注意:批阅日志没有写入({1});习题已批阅,但以后的批阅无法把它们与只是看起来"
    "已批阅的习题区分开"};
// Characters that GBK cannot hold are compared as "?", but the sheet keeps its own text when it is
// written back.
inline constexpr CliText kNotGbkSheet{
    "note: '{1}' holds characters that GBK cannot hold; they were compared as \"?\" and the "
    "sheet's own text is kept",
    "注意:'{1}' 含有 GBK 无法表示的字符;比较时当作 \"?\",习题保留原文"};
inline constexpr CliText kSheetLooksUtf8{
    "note: '{1}' looks like UTF-8 text; it was read as GBK (see --encoding auto)",
    "注意:'{1}' 看来是 UTF-8 文本;已按 GBK 读取(参见 --encoding auto)"};
// {1} is a count of sheets marked before in the same folder, which are counted in the class
// figures with this run's sheets.
inline constexpr CliText kClassEarlier{
    "class: {1} marked earlier in the same folder counted with this run's",
    "全班:同一文件夹中以前批阅的 {1} 与本次的一并统计"};
inline constexpr CliText kNoRecordOf{
    "note: no record of the generation of {1}; marked from the sheet's own options",
    "注意:没有 {1} 的生成记录;按习题自身的选项批阅"};
inline constexpr CliText kOutputDryRun{"{1} not written (dry run)", "{1} 未写入(试运行)"};
// When the log cannot be read, the class figures cover only this run's sheets, unlike
// kClassEarlier.
inline constexpr CliText kLogNotRead{
    "note: the marking log could not be read ({1}); the class is this run's sheets alone",
    "注意:无法读取批阅日志({1});全班只包括本次批阅的习题"};
inline constexpr CliText kAnswersNeedsFile{"--answers needs a file name",
                                           "--answers 需要一个文件名"};
inline constexpr CliText kAgainNotAnswers{"--again marks sheets, not --answers",
                                          "--again 用于批阅习题,不用于 --answers"};
inline constexpr CliText kMarkNeedsSheets{"mark needs one or more answered sheets or folders",
                                          "mark 需要一个或多个已作答的习题或文件夹"};
// This refuses --answers when records are turned off, because each typed row is marked against its
// sheet's record.
inline constexpr CliText kAnswersNeedRecords{
    "--answers marks against the sheet records, which are turned off",
    "--answers 按习题记录批阅,而习题记录已关闭"};
// {1} is the bank line named and {2} is the bank's size, with nothing after it in the text, so {2}
// must carry its own noun, such as "12 lines".
inline constexpr CliText kVoidBeyondBank{"--void names bank line {1}, but the bank has {2}",
                                         "--void 指定了题库第 {1} 行,但题库只有 {2}"};
// This pair gives the "N lines" wording through SayCount; the Chinese form is "行" for every count.
inline constexpr CliText kOneLine{"{1} line", "{1} 行"};
inline constexpr CliText kManyLines{"{1} lines", "{1} 行"};

}  // namespace texts
}  // namespace xiti::cli
