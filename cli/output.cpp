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

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF are not: a strict reader refuses them).
size_t Utf8Sequence(std::string_view text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() - i < length || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xbf)
            return 0;
    return length;
}

}  // namespace

std::string Utf8Text(std::string_view text) {
    bool valid = true;
    for (size_t i = 0, n = 0; i < text.size() && valid; i += n)
        valid = (n = Utf8Sequence(text, i)) != 0;
    if (valid)
        return std::string(text);
    std::string converted;
    converted.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            converted += c;
        } else {
            converted += static_cast<char>(0xc0 | (u >> 6));
            converted += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return converted;
}

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : Utf8Text(text)) {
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

std::string CsvField(const std::string& raw) {
    const std::string text = Utf8Text(raw);
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// JSON has no number that is not finite: what Number made of one is null there.
std::string JsonValue(const std::string& value) {
    for (const char* notFinite : {"nan", "-nan", "inf", "-inf"})
        if (value == notFinite)
            return "null";
    return value;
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
                line +=
                    (i == 0 ? "" : ", ") + JsonString(columns_[i]) + ": " + JsonValue(values[i]);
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
