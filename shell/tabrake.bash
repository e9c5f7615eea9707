# Composer completion for bash, by tabrake: Composer's own completion, with
# the words it would start PHP for answered at once.
#
# - the command word: Composer's commands (their aliases when no command
#   fits), from the table in composer_commands.bash beside this file;
# - a word starting with "-": the options of the command on the line and the
#   global ones, from the same table;
# - a package argument of update, remove, require, reinstall, bump, depends,
#   prohibits, show, outdated, suggests and browse (and their aliases): the
#   project's package names from tabrake, less those already on the line;
#   platform packages (php, ext-*, ...) only where the command takes them;
#   with -d DIR or --working-dir DIR, the names of DIR's project, and after
#   "global" those of Composer's home;
# - the same for the values of update --with and of show and outdated
#   --ignore;
# - a value of -d or --working-dir: directories;
# - everything else, and every Tab for which tabrake fails, finds no
#   manifest or no name: Composer's own completion function, loaded from
#   where bash-completion would load it the first time it is needed.
#
# The Debian package has bash-completion read this file at start-up through
# /etc/bash_completion.d/tabrake; otherwise source it after bash-completion.
# It takes the place of any completion already set for composer and
# composer.phar, and keeps a Composer completion function it finds there as
# the one to fall back on.
#
# tabrake never sees an empty word: after `composer update php ` it takes
# "php" as the word. The word "update" is the one that makes it list every
# name, so the function always asks with that word and picks the names
# itself.

# Associative arrays and ${var@a} need bash 4.4.
((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))) ||
  return 0
# The command table lives beside this file.
_tabrake_table=${BASH_SOURCE[0]%/*}
[[ $_tabrake_table == "${BASH_SOURCE[0]}" ]] && _tabrake_table=.
_tabrake_table+=/composer_commands.bash
if [[ ! -r $_tabrake_table ]]; then
  unset _tabrake_table
  return 0
fi
. "$_tabrake_table"
unset _tabrake_table

# The commands whose arguments are the project's package names: how many of
# them ("any" or "one"; the next argument of show and prohibits is a
# version), and "platform" where platform packages are offered too.
# Commands that act on installed packages leave platform packages out, as
# Composer's own completion does.
declare -gA _tabrake_package_arguments=(
  [update]=any [reinstall]=any [bump]=any [suggests]=any [browse]=any
  [show]=one [outdated]=one
  [remove]="any platform" [require]="any platform"
  [depends]="one platform" [prohibits]="one platform"
)

# Composer's name of a platform package, lower-cased.
_tabrake_platform_name='^(php(-64bit|-ipv6|-zts|-debug)?|hhvm|(ext|lib)-[a-z0-9]([_.-]?[a-z0-9]+)*|composer(-(plugin|runtime)-api)?)$'

# The word $1 without the shell's quoting, in _tabrake_word: a leading single
# or double quote (and its closing one) and backslash escapes. Nothing is
# expanded: the word is never evaluated.
_tabrake_dequote() {
  local word=$1 plain=
  case $word in
    \'*)
      word=${word#\'}
      _tabrake_word=${word%\'}
      return
      ;;
    \"*)
      word=${word#\"}
      word=${word%\"}
      ;;
  esac
  while [[ $word == *\\* ]]; do
    plain+=${word%%\\*}
    word=${word#*\\}
    plain+=${word:0:1}
    word=${word:1}
  done
  _tabrake_word=$plain$word
}

# Composer's home directory, in _tabrake_word, chosen as Composer chooses it:
# $COMPOSER_HOME; else, when any XDG_ variable is in the environment or
# /etc/xdg exists, $XDG_CONFIG_HOME/composer (XDG_CONFIG_HOME defaulting to
# ~/.config) if it exists; else ~/.composer if it exists; else the first of
# the two. Composer reads only exported variables.
_tabrake_composer_home() {
  # Tested in this order so that the shell's nounset option never sees an
  # unset variable.
  if [[ -n ${COMPOSER_HOME-} && ${COMPOSER_HOME@a} == *x* ]]; then
    _tabrake_word=$COMPOSER_HOME
    return 0
  fi
  local home=${HOME-} name config xdg=
  while [[ $home == */ ]]; do home=${home%/}; done
  [[ -n $home && ${HOME@a} == *x* ]] || return 1
  for name in ${!XDG_*}; do
    [[ ${!name@a} == *x* ]] && xdg=1
  done
  [[ -d /etc/xdg ]] && xdg=1
  _tabrake_word=$home/.composer
  if [[ -n $xdg ]]; then
    config=$home/.config
    [[ -n ${XDG_CONFIG_HOME-} && ${XDG_CONFIG_HOME@a} == *x* ]] &&
      config=$XDG_CONFIG_HOME
    [[ -d $config/composer || ! -d $_tabrake_word ]] &&
      _tabrake_word=$config/composer
  fi
  return 0
}

# Every package name of the project in directory $1 (the working directory
# when empty), in _tabrake_names; a name in both sections is there twice.
# Fails when tabrake does, or cannot be run.
_tabrake_project_names() {
  local out
  # TABRAKE_SHELL: tabrake then leaves out every name that Composer would
  # not accept, which is all a cloned repository could use against the
  # line. The braces keep bash's own warning about a NUL byte in the output
  # off the prompt.
  {
    out=$(
      exec 2>/dev/null
      if [[ -n $1 ]]; then cd -- "$1" || exit; fi
      TABRAKE_SHELL=bash COMP_LINE='composer update' COMP_POINT=15 exec tabrake
    )
  } 2>/dev/null || return 1
  # One name per line: split at line feeds only, with pathname expansion
  # off for this function (local -), so that blanks and glob characters in
  # a name stay as they are. Empty lines go, and so does the empty name.
  local - IFS=$'\n'
  set -f
  _tabrake_names=($out)
}

# Loads Composer's own completion function the first time it is needed,
# from the first file named composer, composer.bash or _composer in the
# directories bash-completion looks in, in its order, and registers this
# function again for composer, since that file registers its own.
_tabrake_load_own() {
  _tabrake_own_loaded=1
  local dir file first
  local -a dirs=("${BASH_COMPLETION_USER_DIR:-${XDG_DATA_HOME:-${HOME-}/.local/share}/bash-completion}/completions")
  local IFS=:
  for dir in ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}; do
    dirs+=("$dir/bash-completion/completions")
  done
  IFS=$' \t\n'
  # Last, the completions/ beside bash-completion's own script: where its
  # loader function was defined ("name line file" under extdebug).
  dir=$(
    shopt -s extdebug
    declare -F __load_completion _comp_load 2>/dev/null
  )
  dir=${dir%%$'\n'*}
  dir=${dir#* }
  dir=${dir#* }
  [[ $dir == /* ]] && dirs+=("${dir%/*}/completions")
  for dir in "${dirs[@]}"; do
    for file in "$dir/composer" "$dir/composer.bash" "$dir/_composer"; do
      [[ -f $file && -r $file ]] || continue
      # tabrake's loader takes Composer's name under prefixes other than
      # /usr (as earlier releases' function did everywhere): not Composer's.
      first=
      read -r first <"$file"
      [[ $first == *tabrake* ]] && continue
      . "$file" &>/dev/null || continue
      break 2
    done
  done
  _tabrake_keep_own
  complete -F _tabrake_composer composer composer.phar
}

# Keeps the completion function now registered for composer as the one to
# fall back on, unless it is this one or bash-completion's _minimal (its
# stand-in where it found no file).
_tabrake_keep_own() {
  complete -p composer &>/dev/null || return 0
  local spec
  spec=$(complete -p composer 2>/dev/null)
  [[ $spec == *' -F '* ]] || return 0
  spec=${spec#* -F }
  spec=${spec%% *}
  [[ $spec == _tabrake_composer || $spec == _minimal ]] || _tabrake_own=$spec
}

# Composer's own completion of the current word, or nothing when there is
# none. Its messages go nowhere: nothing is printed over the prompt.
_tabrake_own_reply() {
  COMPREPLY=()
  [[ -n ${_tabrake_own_loaded-} || -n ${_tabrake_own-} ]] || _tabrake_load_own
  [[ -n ${_tabrake_own-} ]] && declare -F "$_tabrake_own" &>/dev/null || return 0
  "$_tabrake_own" "$@" 2>/dev/null
  return 0
}

# The words of the array named $1 that begin with $2, into COMPREPLY.
_tabrake_matching() {
  local -n _tabrake_list=$1
  local word
  for word in "${_tabrake_list[@]}"; do
    [[ $word == "$2"* ]] && COMPREPLY+=("$word")
  done
}

_tabrake_composer() {
  # Composer's own function sets IFS without declaring it local: this keeps
  # its value from outliving the Tab.
  local IFS=$' \t\n'
  local cur=${COMP_WORDS[COMP_CWORD]} word command= global= dir= value_of=
  local valued=$_tabrake_global_valued after_dashes= next i=1 behind=
  local -a arguments=()
  COMPREPLY=()
  # With the cursor inside the word, only what precedes it is completed (bash
  # keeps the rest); with the cursor on the blanks before a word, bash names
  # that word, but an empty one is completed and that word follows it.
  local lead=${COMP_LINE:0:COMP_POINT} n=${#cur}
  while ((n > 0)) && [[ $lead != *"${cur:0:n}" ]]; do ((n--)); done
  ((n == 0)) && [[ -n $cur ]] && behind=1
  cur=${cur:0:n}

  # The words before the cursor: options with their values, the command, and
  # its arguments. bash splits --opt=value into three words.
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    ((i++))
    if [[ -z $after_dashes && $word == -?* ]]; then
      if [[ $word == -- ]]; then
        after_dashes=1
      elif [[ $word == -d?* ]]; then
        dir=${word#-d}
      elif [[ $valued == *" $word "* ]]; then
        [[ ${COMP_WORDS[i]-} == = ]] && ((i++))
        if ((i >= COMP_CWORD)); then
          value_of=$word
          break
        fi
        next=${COMP_WORDS[i]}
        ((i++))
        [[ $word == -d || $word == --working-dir ]] && dir=$next
      fi
    elif [[ -n $command ]]; then
      arguments+=("$word")
    elif [[ -n $word ]]; then
      command=${_tabrake_command_of[$word]-unknown}
      if [[ $command == global && -z $global ]]; then
        global=1
        command=
      else
        valued+=${_tabrake_valued[$command]-}
      fi
    fi
  done

  if [[ -n $value_of ]]; then
    [[ $cur == = ]] && cur=
    if [[ $value_of == -d || $value_of == --working-dir ]]; then
      _tabrake_directories
    elif [[ ($command == update && $value_of == --with) ||
      (($command == show || $command == outdated) && $value_of == --ignore) ]]; then
      # Package names too: update --with vendor/name:constraint, and the
      # packages that show and outdated are to ignore.
      _tabrake_package_reply any || _tabrake_own_reply "$@"
    else
      _tabrake_own_reply "$@"
    fi
  elif [[ -z $after_dashes && $cur == -* ]]; then
    [[ $command == unknown ]] && { _tabrake_own_reply "$@"; return 0; }
    _tabrake_matching _tabrake_global_options "$cur"
    if [[ -n $command ]]; then
      local -a own=(${_tabrake_options[$command]})
      _tabrake_matching own "$cur"
    fi
  elif [[ -z $command || ($command == help && ${#arguments[@]} == 0) ]]; then
    _tabrake_matching _tabrake_commands "$cur"
    ((${#COMPREPLY[@]})) || _tabrake_matching _tabrake_aliases "$cur"
    ((${#COMPREPLY[@]})) || _tabrake_own_reply "$@"
  else
    local kind=${_tabrake_package_arguments[$command]-}
    if [[ -n $kind && ($kind == any* || ${#arguments[@]} == 0) ]]; then
      _tabrake_package_reply "$kind" || _tabrake_own_reply "$@"
    else
      _tabrake_own_reply "$@"
    fi
  fi
  return 0
}

# Directories that start with the current word, for -d and --working-dir:
# bash-completion's own when it is loaded.
_tabrake_directories() {
  if declare -F _filedir &>/dev/null; then
    _filedir -d
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
}

# The project's package names that start with the current word and are not
# on the line yet, from the project of $global or $dir; $1 says whether
# platform packages count. Fails when tabrake has no answer or no name of
# the project starts with the word, so that Composer's own completion can
# try (it knows the locked and installed packages too, and Packagist for
# require); names that are all on the line already leave nothing to offer.
_tabrake_package_reply() {
  local from= name i fits=
  local -A on_line=()
  if [[ -n $global ]]; then
    _tabrake_composer_home || return 1
    from=$_tabrake_word
  elif [[ -n $dir ]]; then
    _tabrake_dequote "$dir"
    from=$_tabrake_word
    [[ $from == '~' || $from == '~/'* ]] && from=${HOME-}${from:1}
  fi
  _tabrake_project_names "$from" || return 1
  for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
    ((i == COMP_CWORD)) && [[ -z $behind ]] && continue
    _tabrake_dequote "${COMP_WORDS[i]}"
    [[ -n $_tabrake_word ]] && on_line[$_tabrake_word]=1
  done
  _tabrake_dequote "$cur"
  for name in "${_tabrake_names[@]}"; do
    [[ $name == "$_tabrake_word"* ]] || continue
    # Platform package names hold no slash; the regular expression, which
    # bash compiles on every test, is only needed for the few without one.
    [[ $1 != *platform && $name != */* &&
      ${name,,} =~ $_tabrake_platform_name ]] && continue
    fits=1
    [[ -z ${on_line[$name]-} ]] || continue
    # A name of both sections is offered once.
    on_line[$name]=1
    COMPREPLY+=("$name")
  done
  [[ -n $fits ]] || return 1
  ((${#COMPREPLY[@]})) || return 0
  _tabrake_quote_reply
  return 0
}

# Quotes every name in COMPREPLY for where bash puts it, so that whatever a
# name holds, the line reads back as that name and nothing runs: bash
# inserts a lone candidate, the common beginning of several, or (with
# menu-complete and Esc-*) each one, in place of the text it completes, and
# never quotes them itself. After an opening quote that is not closed, that
# text starts after the quote, which bash keeps and closes when the
# candidate is alone. Each step works on the whole array at once: a loop
# over the names in the shell would cost seconds for a large manifest.
_tabrake_quote_reply() {
  case $cur in
    \'*)
      if [[ ${cur:1} != *\'* ]]; then
        # Inside single quotes only the quote itself ends the text: it is
        # closed, escaped and opened again.
        COMPREPLY=("${COMPREPLY[@]//\'/\'\\\'\'}")
        return
      fi
      ;;
    \"*)
      if [[ ${cur:1} != *\" || ${cur:1} == *\\\" ]]; then
        # Inside double quotes a backslash keeps \\, \$, \` and \" literal;
        # it does not stop history expansion, and stays in front of a "!",
        # so each "!" is closed out of the quotes and escaped there.
        COMPREPLY=("${COMPREPLY[@]//\\/\\\\}")
        COMPREPLY=("${COMPREPLY[@]//\$/\\\$}")
        COMPREPLY=("${COMPREPLY[@]//\`/\\\`}")
        COMPREPLY=("${COMPREPLY[@]//\"/\\\"}")
        COMPREPLY=("${COMPREPLY[@]//!/\"\\!\"}")
        return
      fi
      ;;
  esac
  # Unquoted, or quoted and closed within the word: printf %q escapes every
  # character the shell would read as anything but itself, and writes a
  # line feed or other control character as $'...', so each name is one
  # line of its output.
  local quoted
  printf -v quoted '%q\n' "${COMPREPLY[@]}"
  mapfile -t COMPREPLY <<<"${quoted%$'\n'}"
}

# A Composer completion registered before this file was read is the one to
# fall back on.
_tabrake_keep_own
complete -F _tabrake_composer composer composer.phar
