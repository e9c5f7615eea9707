# The command-line knowledge: Composer's command table, bash's words and
# quoting, Composer's command line and which names each argument takes.
set(TABRAKE_COMMAND_LINE_SOURCES
  command_line/argument_sets.cc
  command_line/composer_commands.cc
  command_line/composer_line.cc
  command_line/package_names.cc
  command_line/shell_quote.cc
  command_line/shell_words.cc
)
