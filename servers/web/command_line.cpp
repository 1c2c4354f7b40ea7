#include "command_line.h"

#include <charconv>
#include <map>
#include <vector>

#include "number_argument.h"
#include "option_table.h"

namespace marvok::web_server {

namespace {

using Options = std::map<std::string_view, std::string_view>;

// The usage describes the commands as a whole, so their options carry no help
// of their own.
constexpr command_line::Option kServeOptions[] = {
    {"--database", "FILE", ""},
    {"--certificate", "PEM", ""},
    {"--key", "PEM", ""},
    {"--address", "ADDRESS", ""},
    {"--port", "PORT", ""},
    {"--idle-seconds", "N", ""},
    {"--enrolments-per-hour", "N", ""},
    {"--connections-per-address", "N", ""},
    {"--limit-loopback", "", ""},
};
constexpr command_line::Option kMigrateOptions[] = {{"--from", "FILE", ""}, {"--to", "URL", ""}};
constexpr command_line::Option kMemberListOptions[] = {{"--database", "FILE", ""}};
constexpr command_line::Option kMemberForgetOptions[] = {{"--database", "FILE", ""}, {"--unseen-days", "N", ""}};

std::vector<command_line::Option> member_set_options() {
  std::vector<command_line::Option> options = {{"--database", "FILE", ""},
                                               {"--machine", "M", ""},
                                               {"--name", "TEXT", ""},
                                               {"--picture", "IMAGEFILE", ""},
                                               {"--background", "RRGGBB", ""}};
  for (const CardFieldInfo& info : kCardFields) options.push_back({info.option, "TEXT", ""});
  return options;
}

CommandLine failure(std::string message) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error = std::move(message);
  return result;
}

// Reads the table's options, each at most once; an error message otherwise.
std::optional<std::string> read_option_map(std::span<const std::string_view> arguments,
                                           std::span<const command_line::Option> table, Options& options) {
  auto read = command_line::read_options(arguments, table, command_line::Repeats::Refused);
  if (!read.error.empty()) return std::move(read.error);
  for (const auto& [name, value] : read.given) options.emplace(name, value);
  return std::nullopt;
}

std::optional<std::uint32_t> parse_colour(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The operator writes red, green, blue; the client stores blue, green, red.
  const std::uint32_t red = rgb >> 16 & 0xFF;
  const std::uint32_t green = rgb >> 8 & 0xFF;
  const std::uint32_t blue = rgb & 0xFF;
  return red | green << 8 | blue << 16;
}

CommandLine parse_serve(std::span<const std::string_view> arguments) {
  Options options;
  if (auto error = read_option_map(arguments, kServeOptions, options)) return failure(std::move(*error));
  CommandLine result;
  for (const std::string_view required : {"--database", "--certificate", "--key"})
    if (!options.contains(required)) return failure("serve needs " + std::string(required));
  result.serve.database = options["--database"];
  result.serve.certificate = options["--certificate"];
  result.serve.key = options["--key"];
  if (options.contains("--address")) {
    result.serve.address = options["--address"];
    if (result.serve.address.empty()) return failure("--address needs an address such as 127.0.0.1");
  }
  if (options.contains("--port")) {
    const auto port = command_line::parse_number(options["--port"], 0, 65535);
    if (!port) return failure("--port needs a port number from 0 to 65535");
    result.serve.port = *port;
  }
  if (options.contains("--idle-seconds")) {
    const auto seconds = command_line::parse_number(options["--idle-seconds"], 1, 3600);
    if (!seconds) return failure("--idle-seconds needs a number of seconds from 1 to 3600");
    result.serve.idle_seconds = static_cast<unsigned>(*seconds);
  }
  if (options.contains("--enrolments-per-hour")) {
    const auto count = command_line::parse_number(options["--enrolments-per-hour"], 0, 3600);
    if (!count) return failure("--enrolments-per-hour needs a number from 0 to 3600");
    result.serve.enrolments_per_hour = *count;
  }
  if (options.contains("--connections-per-address")) {
    const auto count = command_line::parse_number(options["--connections-per-address"], 1, 65536);
    if (!count) return failure("--connections-per-address needs a number from 1 to 65536");
    result.serve.connections_per_address = *count;
  }
  result.serve.limit_loopback = options.contains("--limit-loopback");
  result.action = CommandLine::Action::Serve;
  return result;
}

CommandLine parse_member_set(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return failure("member set needs a member number");
  CommandLine result;
  const std::optional<int> number = parse_member_number(arguments[0]);
  if (!number) return failure("member set needs a member number from 1 to 65535, not " + std::string(arguments[0]));
  result.edit.number = *number;
  Options options;
  if (auto error = read_option_map(arguments.subspan(1), member_set_options(), options))
    return failure(std::move(*error));
  if (!options.contains("--database")) return failure("member set needs --database");
  result.database = options["--database"];
  if (options.contains("--machine")) {
    if (!is_machine_identifier(options["--machine"])) return failure("--machine needs 1 to 19 decimal digits");
    result.edit.machine = std::string(options["--machine"]);
  }
  if (options.contains("--name")) result.edit.name = std::string(options["--name"]);
  if (options.contains("--picture")) result.edit.picture_file = std::string(options["--picture"]);
  for (const CardFieldInfo& info : kCardFields) {
    if (options.contains(info.option))
      result.edit.card[static_cast<std::size_t>(info.field)] = std::string(options[info.option]);
  }
  if (options.contains("--background")) {
    if (options["--background"] == "none") {
      result.edit.background = MemberEdit::Background::Clear;
    } else {
      const auto colour = parse_colour(options["--background"]);
      if (!colour) return failure("--background needs RRGGBB, six hexadecimal digits (red, green, blue), or none");
      result.edit.background = MemberEdit::Background::Set;
      result.edit.background_colour = *colour;
    }
  }
  result.action = CommandLine::Action::MemberSet;
  return result;
}

CommandLine parse_member_list(std::span<const std::string_view> arguments) {
  Options options;
  if (auto error = read_option_map(arguments, kMemberListOptions, options)) return failure(std::move(*error));
  if (!options.contains("--database")) return failure("member list needs --database");
  CommandLine result;
  result.database = options["--database"];
  result.action = CommandLine::Action::MemberList;
  return result;
}

CommandLine parse_member_forget(std::span<const std::string_view> arguments) {
  Options options;
  if (auto error = read_option_map(arguments, kMemberForgetOptions, options)) return failure(std::move(*error));
  if (!options.contains("--database")) return failure("member forget needs --database");
  if (!options.contains("--unseen-days")) return failure("member forget needs --unseen-days");
  const auto days = command_line::parse_number(options["--unseen-days"], 1, 36500);
  if (!days) return failure("--unseen-days needs a number of days from 1 to 36500");
  CommandLine result;
  result.database = options["--database"];
  result.unseen_days = *days;
  result.action = CommandLine::Action::MemberForget;
  return result;
}

CommandLine parse_migrate(std::span<const std::string_view> arguments) {
  Options options;
  if (auto error = read_option_map(arguments, kMigrateOptions, options)) return failure(std::move(*error));
  for (const std::string_view required : {"--from", "--to"})
    if (!options.contains(required)) return failure("migrate needs " + std::string(required));
  CommandLine result;
  result.database = options["--from"];
  result.migrate_to = options["--to"];
  if (result.database == result.migrate_to) return failure("migrate needs two different databases");
  result.action = CommandLine::Action::Migrate;
  return result;
}

}  // namespace

bool is_machine_identifier(std::string_view text) { return text.size() <= 19 && command_line::all_digits(text); }

std::optional<int> parse_member_number(std::string_view text) {
  if (!command_line::all_digits(text) || text.size() > 10) return std::nullopt;
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < kFirstMemberNumber || value > kLastMemberNumber) return std::nullopt;
  return static_cast<int>(value);
}

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  if (command_line::asks_for_help(arguments)) {
    CommandLine result;
    result.action = CommandLine::Action::Help;
    return result;
  }
  if (arguments.empty())
    return failure("a command is needed: serve, member set, member list, member forget or migrate");
  if (arguments[0] == "serve") return parse_serve(arguments.subspan(1));
  if (arguments[0] == "migrate") return parse_migrate(arguments.subspan(1));
  if (arguments[0] == "member" && arguments.size() >= 2) {
    if (arguments[1] == "set") return parse_member_set(arguments.subspan(2));
    if (arguments[1] == "list") return parse_member_list(arguments.subspan(2));
    if (arguments[1] == "forget") return parse_member_forget(arguments.subspan(2));
  }
  if (arguments[0] == "member") return failure("member needs set, list or forget");
  return failure("unknown command " + std::string(arguments[0]));
}

std::string_view usage_text() {
  return "Usage: marvok-web serve --database FILE --certificate PEM --key PEM\n"
         "                        [--address 127.0.0.1] [--port 8443] [--idle-seconds 20]\n"
         "                        [--enrolments-per-hour 3] [--connections-per-address 64]\n"
         "                        [--limit-loopback]\n"
         "       marvok-web member set ID --database FILE [--machine M] [--name TEXT]\n"
         "                        [--first-name TEXT] [--nickname TEXT] [--city TEXT]\n"
         "                        [--phrase TEXT] [--day TEXT] [--email TEXT] [--folder TEXT]\n"
         "                        [--picture IMAGEFILE] [--background RRGGBB|none]\n"
         "       marvok-web member list --database FILE\n"
         "       marvok-web member forget --database FILE --unseen-days N\n"
         "       marvok-web migrate --from FILE --to URL\n"
         "\n"
         "--database   an SQLite file, made when missing, or a PostgreSQL database as\n"
         "             postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME; several services\n"
         "             on one PostgreSQL database serve the same members.\n"
         "serve        answers the clients over HTTPS until SIGINT or SIGTERM: sign-in,\n"
         "             member cards, parameters and pictures, the channels' shared\n"
         "             pictures, the accessory icons and the product's web pages.\n"
         "             --port 0 takes any free port. Several serve processes may share\n"
         "             a port, the system spreading the connections among them. A\n"
         "             connection that moves no byte for --idle-seconds is closed.\n"
         "             Each address (an IPv6 /64) enrols at most --enrolments-per-hour\n"
         "             new machines and holds at most --connections-per-address\n"
         "             connections open at once (64, room for a few households behind\n"
         "             one NAT); one more is closed unanswered. Loopback is free of\n"
         "             both unless --limit-loopback. Each process counts on its own.\n"
         "member set   creates or edits member ID (1-65535). Texts are UTF-8; --name is\n"
         "             the display name sent at sign-in (24 characters are kept);\n"
         "             --machine ties the member to a PC's identifier; --background\n"
         "             is red, green, blue in hexadecimal, or none to clear it.\n"
         "member list  prints the members, one per line.\n"
         "member forget  frees the numbers of the members whose PC has not signed\n"
         "             in for N days, with their cards and pictures.\n"
         "migrate      copies every member, card, parameter and picture and the\n"
         "             channels' shared pictures from one database to another (an\n"
         "             SQLite file to PostgreSQL), then checks that all are there.\n"
         "             Members already there are kept as they are, so it may be run\n"
         "             again after an interruption.\n"
         "--help       prints this text.\n";
}

}  // namespace marvok::web_server
