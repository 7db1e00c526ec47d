// The commands' standard output, written through one checked path: a full disk or a closed
// file must be a failure the user hears of, never an empty file and a success.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qel::batch {

// Writes text to standard output; false once a write has failed (later text is not written).
bool Print(std::string_view text);

// A number as the shortest text that reads back to the same value (of its own precision: a
// single-precision statistic is not printed with the digits of its widening to double), so
// no printed time of minimum, error or millimagnitude power loses digits. Every number
// qel-batch prints goes through these; the files it writes keep the program's formats.
std::string Number(double value);
std::string Number(float value);

// Flushes standard output at the end of a command. When anything written was lost, says so on
// standard error and turns a success into the exit status 1; the next command starts afresh.
int FinishOutput(int status);

// How a command prints its table: as it always has (values separated by blanks), as CSV with a
// header line, or as one JSON object with named fields; --format reads "text", "csv" or "json".
enum class TableFormat { Text, Csv, Json };

// A text as the machine-readable formats want it: itself when it is valid UTF-8, otherwise
// read as Latin-1 (the files of the program's Windows days) and converted. The text output
// keeps a header line's bytes as the file has them.
std::string Utf8Text(std::string_view text);

// A text as a JSON string (of Utf8Text), quotes and control characters escaped.
std::string JsonString(std::string_view text);

// A table printed row by row, so a long one is never held in memory. In JSON a table of rows is
// {"FIELD": "text", ..., "ROWS": [{"COLUMN": number, ...}, ...]}, and a table of one result
// (rows named "") is that result's object itself.
class Table {
  public:
    // columns: the names of a row's values; rows: the JSON name of the list of rows, or "" for
    // one row; lineEnd: the end of a text line ("\r\n" where the text is a file of the program).
    Table(TableFormat format, std::vector<std::string> columns, std::string rows,
          std::string lineEnd = "\n");
    // A named text of the JSON object (the method of a search); text and CSV leave it out.
    void Field(const std::string& name, const std::string& value);
    // One row of numbers already formatted with Number (one that is not finite is null in
    // JSON); false once the output has failed.
    bool Row(const std::vector<std::string>& values);
    // Ends the table (the closing of the JSON object); false when the output has failed.
    bool End();

  private:
    void Start();
    TableFormat format_;
    std::vector<std::string> columns_;
    std::string rows_;
    std::string lineEnd_;
    std::string fields_;
    bool started_ = false;
    int count_ = 0;
};

}  // namespace qel::batch
