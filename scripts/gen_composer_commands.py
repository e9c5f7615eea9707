#!/usr/bin/env python3
"""Writes Composer's commands, their aliases, arguments and options as
command_line/composer_commands.inc: C++ constants that
command_line/composer_commands.cc compiles in, so that the program answers
commands and options without starting PHP. Writes too the values that
Composer itself suggests for options as a fixed list (--format,
--prefer-install, ...) and its stabilities, as command_line/option_values.inc
for command_line/option_values.cc.

The table comes from `composer list --format=json` of the Composer on this
machine (Debian's composer package), run in an empty directory with an empty
Composer home and without plugins, so that only Composer's own commands are
listed. Hidden commands (_complete) are left out. The options every command
shares are the global ones; each command keeps only its own. The suggested
values are not in that listing: a few lines of PHP load the same Composer's
classes and read each option's list of suggested values (a closure, which
suggests packages, is left out) and BasePackage::$stabilities.

Usage: scripts/gen_composer_commands.py [LIST_JSON]
       scripts/gen_composer_commands.py --check [INC [VALUES_INC]]
The first form writes the files of the repository. LIST_JSON is the output
of `composer list --format=json`; without it the script runs `composer`
itself. --check compares the tables that the machine's Composer gives with
INC and VALUES_INC (by default command_line/composer_commands.inc and
command_line/option_values.inc of the repository): status 0 when they are
the same, 1 with a diff when not (run the first form again), 77 when
Composer is missing.
"""

import difflib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CXX_TABLE = os.path.join(ROOT, "command_line", "composer_commands.inc")
VALUES_TABLE = os.path.join(ROOT, "command_line", "option_values.inc")

# Reads the suggested values of every visible command's options, and the
# stabilities, from the classes of the Composer whose autoloader is argv[1].
VALUES_PHP = r"""
require $argv[1];
$app = new Composer\Console\Application();
$out = ['options' => [], 'stabilities' => array_keys(Composer\Package\BasePackage::$stabilities)];
$prop = new ReflectionProperty(Composer\Console\Input\InputOption::class, 'suggestedValues');
$prop->setAccessible(true);
foreach ($app->all() as $name => $command) {
    if ($command->isHidden() || $name !== $command->getName()) continue;
    if (!$command instanceof Composer\Command\BaseCommand) {
        // Symfony's own commands (help, list) suggest values from complete().
        foreach ($command->getDefinition()->getOptions() as $option) {
            if (!$option->acceptValue()) continue;
            $input = Symfony\Component\Console\Completion\CompletionInput::fromTokens(
                [$name, '--' . $option->getName() . '='], 1);
            $input->bind($command->getDefinition());
            $suggestions = new Symfony\Component\Console\Completion\CompletionSuggestions();
            $command->complete($input, $suggestions);
            $values = array_map(fn($s) => $s->getValue(), $suggestions->getValueSuggestions());
            if ($values !== []) $out['options'][$name][$option->getName()] = $values;
        }
        continue;
    }
    foreach ($command->getDefinition()->getOptions() as $option) {
        if (!$option instanceof Composer\Console\Input\InputOption) continue;
        $values = $prop->getValue($option);
        if (is_array($values) && $values !== []) $out['options'][$name][$option->getName()] = $values;
    }
}
$config = Composer\Factory::createConfig();
$out['config_keys'] = array_keys($config->raw()['config']);
$out['repositories'] = array_keys($config->raw()['repositories']);
$out['package_properties'] = (new ReflectionClassConstant(
    Composer\Command\ConfigCommand::class, 'CONFIGURABLE_PACKAGE_PROPERTIES'))->getValue();
echo json_encode($out);
"""


def composer_list():
    with tempfile.TemporaryDirectory() as empty:
        env = dict(os.environ, COMPOSER_HOME=empty, COMPOSER_NO_INTERACTION="1")
        env.pop("COMPOSER", None)
        result = subprocess.run(
            ["composer", "list", "--format=json", "--no-plugins", "--no-scripts"],
            cwd=empty, env=env, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def composer_values():
    """The suggested values and stabilities of the machine's Composer, read
    from its classes beside the `composer` script (Debian's layout)."""
    script = os.path.realpath(shutil.which("composer"))
    autoload = os.path.join(os.path.dirname(script), "..", "share", "php",
                            "Composer", "autoload.php")
    with tempfile.TemporaryDirectory() as empty:
        env = dict(os.environ, COMPOSER_HOME=empty, COMPOSER_NO_INTERACTION="1")
        result = subprocess.run(["php", "-r", VALUES_PHP, autoload],
                                cwd=empty, env=env, check=True,
                                capture_output=True, text=True)
    return json.loads(result.stdout)


def differs(path, text, source):
    """Prints a diff and returns True when the file at `path` is not `text`."""
    with open(path, encoding="utf-8") as f:
        committed = f.read()
    if text == committed:
        return False
    sys.stdout.writelines(difflib.unified_diff(
        committed.splitlines(True), text.splitlines(True), path, source))
    return True


def main():
    if len(sys.argv) in (2, 3, 4) and sys.argv[1] == "--check":
        if shutil.which("composer") is None:
            print("composer is not installed (scripts/setup.sh installs it)")
            sys.exit(77)
        listing = composer_list()
        cxx = io.StringIO()
        write_cxx_table(listing, cxx)
        cxx_path = sys.argv[2] if len(sys.argv) >= 3 else CXX_TABLE
        values = io.StringIO()
        write_values_table(listing, composer_values(), values)
        values_path = sys.argv[3] if len(sys.argv) == 4 else VALUES_TABLE
        stale = differs(cxx_path, cxx.getvalue(), "composer list --format=json")
        if differs(values_path, values.getvalue(), "Composer's classes"):
            stale = True
        sys.exit(1 if stale else 0)
    if len(sys.argv) > 2:
        sys.exit(__doc__)
    if len(sys.argv) == 2:
        with open(sys.argv[1], encoding="utf-8") as f:
            listing = json.load(f)
    else:
        listing = composer_list()
    with open(CXX_TABLE, "w", encoding="utf-8") as out:
        write_cxx_table(listing, out)
    with open(VALUES_TABLE, "w", encoding="utf-8") as out:
        write_values_table(listing, composer_values(), out)


def split_listing(listing):
    """The visible commands sorted by name, the names of the options that
    every command has, and those global options in Composer's order."""
    commands = [c for c in listing["commands"] if not c.get("hidden")]
    commands.sort(key=lambda c: c["name"])
    shared = None
    for command in commands:
        names = set(command["definition"]["options"])
        shared = names if shared is None else shared & names
    first = commands[0]["definition"]["options"]
    global_options = [first[key] for key in first if key in shared]
    return commands, shared, global_options


def cxx_string(text):
    """A C++ string literal of `text`: printable ASCII as is, everything
    else as octal escapes, which, unlike \\x, never swallow a next digit."""
    out = ['"']
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    out.append('"')
    return "".join(out)


def cxx_identifier(name):
    """kUpdate for update, kCheckPlatformReqs for check-platform-reqs."""
    return "k" + "".join(part.capitalize() for part in name.split("-"))


def cxx_option(option):
    """One Option initialiser: long name and shortcuts without dashes."""
    if not option["accept_value"]:
        value = "OptionValue::kNone"
    elif option["is_value_required"]:
        value = "OptionValue::kRequired"
    else:
        value = "OptionValue::kOptional"
    shortcut = option["shortcut"].replace("-", "")
    multiple = "true" if option["is_multiple"] else "false"
    return (f"    {{{cxx_string(option['name'][2:])}, {cxx_string(shortcut)}, "
            f"{value}, {multiple},\n     {cxx_string(option['description'])}}},\n")


def write_cxx_array(out, type_name, name, items):
    """Writes `constexpr type_name name[] = {...};` unless `items` is empty
    (C++ has no arrays of no element), and returns how to refer to it."""
    if not items:
        return f"std::span<const {type_name}>()"
    out.write(f"constexpr {type_name} {name}[] = {{\n")
    out.writelines(items)
    out.write("};\n")
    return name


def write_cxx_table(listing, out):
    """Writes the C++ table of one `composer list --format=json`, for the
    types of command_line/composer_commands.h."""
    commands, shared, global_options = split_listing(listing)
    app = listing["application"]
    out.write("// Generated by scripts/gen_composer_commands.py from `composer list\n")
    out.write(f"// --format=json` of {app['name']} {app['version']}. Do not edit.\n")
    out.write("// Included by command_line/composer_commands.cc inside namespace tabrake.\n")
    out.write(f"constexpr std::string_view kComposerVersion = "
              f"{cxx_string(app['version'])};\n\n")
    out.write("// The options of every command.\n")
    write_cxx_array(out, "Option", "kGlobalOptions",
                    [cxx_option(o) for o in global_options])
    rows = []
    for command in commands:
        name = command["name"]
        stem = cxx_identifier(name)
        out.write(f"\n// {name}\n")
        aliases = write_cxx_array(
            out, "std::string_view", stem + "Aliases",
            [f"    {cxx_string(a)},\n" for a in command["usage"][1:]])
        arguments = command["definition"]["arguments"] or {}
        arguments = write_cxx_array(
            out, "Argument", stem + "Arguments",
            [f"    {{{cxx_string(a['name'])}, "
             f"{'true' if a['is_required'] else 'false'}, "
             f"{'true' if a['is_array'] else 'false'}}},\n"
             for a in arguments.values()])
        options = write_cxx_array(
            out, "Option", stem + "Options",
            [cxx_option(o) for key, o in command["definition"]["options"].items()
             if key not in shared])
        rows.append(f"    {{{cxx_string(name)}, {aliases},\n"
                    f"     {cxx_string(command['description'])},\n"
                    f"     {options}, {arguments}}},\n")
    out.write("\n// Every command, sorted by name.\n")
    write_cxx_array(out, "Command", "kCommands", rows)


def write_values_table(listing, values, out):
    """Writes the C++ table of the options' suggested values, for the types
    of command_line/option_values.h: one row per command and option, sorted
    by command then option, each row's values in Composer's order."""
    app = listing["application"]
    out.write("// Generated by scripts/gen_composer_commands.py from the classes of\n")
    out.write(f"// {app['name']} {app['version']}. Do not edit.\n")
    out.write("// Included by command_line/option_values.cc inside namespace tabrake.\n\n")
    out.write("// BasePackage::$stabilities, least stable last.\n")
    write_cxx_array(out, "std::string_view", "kStabilities",
                    [f"    {cxx_string(s)},\n" for s in values["stabilities"]])
    rows = []
    options = values["options"] or {}
    for command in sorted(options):
        for option in sorted(options[command]):
            stem = cxx_identifier(command) + cxx_identifier(option)[1:]
            out.write(f"\n// {command} --{option}\n")
            name = write_cxx_array(
                out, "std::string_view", stem + "Values",
                [f"    {cxx_string(v)},\n" for v in options[command][option]])
            rows.append(f"    {{{cxx_string(command)}, {cxx_string(option)}, "
                        f"{name}}},\n")
    out.write("\n// Every option with suggested values, by command then option.\n")
    write_cxx_array(out, "SuggestedValues", "kSuggestedValues", rows)
    out.write("\n// The settings of Config::$defaultConfig and the home, as `config`\n")
    out.write("// offers them in an empty home, sorted.\n")
    write_cxx_array(out, "std::string_view", "kDefaultSettingKeys",
                    [f"    {cxx_string(k)},\n" for k in sorted(values["config_keys"])])
    out.write("\n// The repositories every configuration starts with.\n")
    write_cxx_array(out, "std::string_view", "kDefaultRepositories",
                    [f"    {cxx_string(k)},\n" for k in values["repositories"]])
    out.write("\n// ConfigCommand::CONFIGURABLE_PACKAGE_PROPERTIES.\n")
    write_cxx_array(out, "std::string_view", "kPackageProperties",
                    [f"    {cxx_string(k)},\n" for k in values["package_properties"]])


if __name__ == "__main__":
    main()
