// The checked standard output of qel-batch.
#include "cli/output.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qel::batch {
namespace {

int writeError = 0;  // errno of the first failed write of the running command, or 0

}  // namespace

namespace {

template <typename Real>
std::string Shortest(Real value) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

}  // namespace

std::string Number(double value) {
    return Shortest(value);
}
std::string Number(float value) {
    return Shortest(value);
}

bool Print(std::string_view text) {
    if (writeError != 0)
        return false;
    if (text.empty())
        return true;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        writeError = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

namespace {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

Table::Table(TableFormat format, std::vector<std::string> columns, std::string rows,
             std::string lineEnd)
    : format_(format),
      columns_(std::move(columns)),
      rows_(std::move(rows)),
      lineEnd_(std::move(lineEnd)) {}

void Table::Field(const std::string& name, const std::string& value) {
    fields_ += JsonString(name) + ": " + JsonString(value) + ", ";
}

void Table::Start() {
    if (started_)
        return;
    started_ = true;
    if (format_ == TableFormat::Csv) {
        std::string header;
        for (const std::string& c : columns_)
            header += (header.empty() ? "" : ",") + CsvField(c);
        Print(header + "\n");
    } else if (format_ == TableFormat::Json && !rows_.empty()) {
        Print("{" + fields_ + JsonString(rows_) + ": [");
    }
}

bool Table::Row(const std::vector<std::string>& values) {
    Start();
    std::string line;
    switch (format_) {
        case TableFormat::Text:
            for (size_t i = 0; i < values.size(); ++i)
                line += (i == 0 ? "" : " ") + values[i];
            line += lineEnd_;
            break;
        case TableFormat::Csv:
            for (size_t i = 0; i < values.size(); ++i)
                line += (i == 0 ? "" : ",") + CsvField(values[i]);
            line += "\n";
            break;
        case TableFormat::Json:
            line = count_ == 0 ? (rows_.empty() ? "{" + fields_ : "{") : ", {";
            for (size_t i = 0; i < values.size() && i < columns_.size(); ++i)
                line += (i == 0 ? "" : ", ") + JsonString(columns_[i]) + ": " + values[i];
            line += rows_.empty() ? "}\n" : "}";
            break;
    }
    ++count_;
    return Print(line);
}

bool Table::End() {
    Start();
    if (format_ == TableFormat::Json && !rows_.empty())
        return Print("]}\n");
    if (format_ == TableFormat::Json && count_ == 0)
        return Print("{" +
                     (fields_.empty() ? std::string() : fields_.substr(0, fields_.size() - 2)) +
                     "}\n");
    return Print("");
}

int FinishOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
    if (std::ferror(stdout) && writeError == 0)
        writeError = EIO;
    if (writeError != 0) {
        std::fprintf(stderr, "qel-batch: cannot write the output: %s\n", std::strerror(writeError));
        if (status == 0)
            status = 1;
    }
    writeError = 0;
    std::clearerr(stdout);
    return status;
}

}  // namespace qel::batch
