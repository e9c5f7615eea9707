# Composer completion for bash, by tabrake: Composer's own completion, with
# every word that can be known without PHP answered at once.
#
# tabrake reads the whole line and answers for the word under the cursor:
# commands and the project's script commands, options, package names (the
# locked or installed packages, the project's requirements, the packages
# Composer has cached for require), scripts, each quoted for where bash
# puts it. Where it says the word is not its own (option values it does
# not know), Composer's own completion function answers, loaded from where
# bash-completion would load it the first time it is needed, with the
# composer on PATH started without plugins (with them where
# TABRAKE_TRUST_PLUGINS is 1); where the word is a directory (-d,
# --working-dir), bash-completion's directory completion does; where the
# project's files cannot be read, or a signal ended tabrake, nothing does.
#
# The Debian package has bash-completion read this file at start-up through
# /etc/bash_completion.d/tabrake; otherwise source it after bash-completion.
# It takes the place of any completion already set for composer and
# composer.phar, and keeps a Composer completion function it finds there as
# the one to fall back on.

# compopt and mapfile need bash 4.
((BASH_VERSINFO[0] >= 4)) || return 0

# Loads Composer's own completion function the first time it is needed,
# and registers this function again for composer, since that file
# registers its own.
_tabrake_load_own() {
  _tabrake_own_loaded=1
  _tabrake_source_own composer
  _tabrake_keep_own
  complete -F _tabrake_composer composer composer.phar
}

# Reads the completion file of the command $1 that bash-completion would
# read, if it were not tabrake's: the first file named $1, $1.bash or _$1
# in the directories bash-completion looks in, in its order.
_tabrake_source_own() {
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
    for file in "$dir/$1" "$dir/$1.bash" "$dir/_$1"; do
      [[ -f $file && -r $file ]] || continue
      # tabrake's loader takes Composer's name under prefixes other than
      # /usr (as earlier releases' function did everywhere): not Composer's.
      first=
      read -r first <"$file"
      [[ $first == *tabrake* ]] && continue
      # shellcheck source=/dev/null
      . "$file" &>/dev/null || continue
      return 0
    done
  done
  return 1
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
#
# Composer's own function runs the program that starts the line, as it
# finds it (a ./composer.phar of the project too), and Composer loads the
# plugins that the project installs in vendor/: code of a repository that
# may just have been cloned. So the line's first word is, for that
# function alone, _tabrake_composer_program, which runs the composer on
# PATH with --no-plugins.
_tabrake_own_reply() {
  COMPREPLY=()
  [[ -n ${_tabrake_own_loaded-} || -n ${_tabrake_own-} ]] || _tabrake_load_own
  [[ -n ${_tabrake_own-} ]] && declare -F "$_tabrake_own" &>/dev/null || return 0
  # The first word as bash split it, and the blanks before it on the line;
  # the program's last word (composer.phar after php and its options).
  local first=${COMP_WORDS[0]-} program=_tabrake_composer_program
  local count=${_tabrake_program_words:-1}
  local last=${COMP_WORDS[count - 1]-}
  local lead=${COMP_LINE%%"$first"*}
  [[ -n $first && -n $last && $lead != *[![:space:]]* ]] || return 0
  local rest=${COMP_LINE:${#lead}}
  local tail=${rest#*"$last"}
  local -a words=("$program" "${COMP_WORDS[@]:count}")
  local line=$lead$program$tail
  local point=$((COMP_POINT + ${#program} - (${#rest} - ${#tail})))
  local -a COMP_WORDS=("${words[@]}")
  local COMP_LINE=$line COMP_POINT=$point
  local COMP_CWORD=$((COMP_CWORD - count + 1))
  "$_tabrake_own" "$program" "${@:2}" 2>/dev/null
  return 0
}

# php: a line where PHP runs composer.phar (in any folder, after PHP's
# options) is Composer's, completed as the composer line above; every other
# line goes to the php completion registered before this file was read, or
# that bash-completion would load, or bash's default (file names).
_tabrake_php() {
  # The hand-over to Composer's own replaces the program's words.
  local _tabrake_program_words
  if _tabrake_php_program_words; then
    _tabrake_composer "$@"
    return 0
  fi
  COMPREPLY=()
  if [[ -z ${_tabrake_php_own-} && -z ${_tabrake_php_loaded-} ]]; then
    _tabrake_php_loaded=1
    if _tabrake_source_own php; then
      _tabrake_keep_php_own
      complete -F _tabrake_php php
    fi
  fi
  if [[ -n ${_tabrake_php_own-} ]] && declare -F "$_tabrake_php_own" &>/dev/null; then
    "$_tabrake_php_own" "$@"
  else
    compopt -o default 2>/dev/null
  fi
  return 0
}

# Sets _tabrake_program_words to how many of COMP_WORDS make the program
# where the line, up to the cursor, runs composer.phar with php: php, its options (-d and -c alone
# take the next word), the script, with the cursor past it; fails on any
# other line. Words are split at blanks here, as PHP gets them; bash's
# words split at "=" too, so the script is then found among them by name.
_tabrake_php_program_words() {
  local -a words
  local before=${COMP_LINE:0:COMP_POINT}
  read -ra words <<<"$before"
  [[ $before == *[[:space:]] ]] || unset 'words[${#words[@]}-1]'
  local i=1
  while [[ ${words[i]-} == -* ]]; do
    [[ ${words[i]} == -[dc] ]] && ((i++))
    ((i++))
  done
  [[ ${words[i]-} == composer.phar || ${words[i]-} == */composer.phar ]] || return 1
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == composer.phar || ${COMP_WORDS[i]} == */composer.phar ]]; then
      _tabrake_program_words=$((i + 1))
      return 0
    fi
  done
  return 1
}

# Keeps the completion function now registered for php as the one to
# fall back on, unless it is this one or bash-completion's _minimal.
_tabrake_keep_php_own() {
  local spec
  spec=$(complete -p php 2>/dev/null) || return 0
  [[ $spec == *' -F '* ]] || return 0
  spec=${spec#* -F }
  spec=${spec%% *}
  [[ $spec == _tabrake_php || $spec == _minimal ]] || _tabrake_php_own=$spec
}

# Composer for Composer's own completion function: the composer on PATH,
# never a file of the project (a PATH entry that is not absolute may be
# one), without plugins unless TABRAKE_TRUST_PLUGINS is 1. The option goes
# after the command (_complete), where the user's own function of that
# name also passes it on.
_tabrake_composer_program() {
  local composer
  composer=$(type -P composer 2>/dev/null)
  [[ $composer == /* ]] || return 1
  if [[ ${TABRAKE_TRUST_PLUGINS-} == 1 ]]; then
    "$composer" "$@"
  else
    "$composer" "${@:1:1}" --no-plugins "${@:2}"
  fi
}

# tabrake's exit status says what it answered: 0 the candidates it printed
# (none when nothing fits), 5 the same in the order to show them in (not
# sorted: readline's nosort, bash 4.4), 1 a project it cannot read, 4 a
# directory,
# 129 and above a signal that ended it, anything else (3: not its word)
# Composer's own.
_tabrake_composer() {
  # Composer's own function sets IFS without declaring it local: this keeps
  # its value from outliving the Tab.
  local IFS=$' \t\n' out status
  COMPREPLY=()
  # tabrake removed under an open session: Composer's own, quietly, and no
  # command-not-found handler on every Tab.
  if ! command -v tabrake &>/dev/null; then
    _tabrake_own_reply "$@"
    return 0
  fi
  # COMP_WORDBREAKS says where readline's replacement starts, and COMP_TYPE
  # whether it keeps an opening quote; the braces keep any word of bash's
  # about the output off the prompt. exec: bash would otherwise fork the
  # command substitution's shell once more for tabrake.
  {
    out=$(TABRAKE_SHELL=bash COMP_WORDBREAKS=${COMP_WORDBREAKS-} \
      COMP_TYPE=${COMP_TYPE-} COMP_LINE=$COMP_LINE COMP_POINT=$COMP_POINT \
      exec tabrake 2>/dev/null)
  } 2>/dev/null
  status=$?
  case $status in
    0 | 5)
      ((status == 5)) && compopt -o nosort 2>/dev/null
      # One candidate a line, quoted already: no line holds a line feed.
      # Split on line feeds with globbing off, not by mapfile, which reads
      # a here-string's pipe a byte at a time: 6 ms for 202 names.
      if [[ -n $out ]]; then
        local glob=1
        [[ $- == *f* ]] && glob=
        set -f
        IFS=$'\n'
        # shellcheck disable=SC2206  # split on purpose, globbing off
        COMPREPLY=($out)
        IFS=$' \t\n'
        [[ -z $glob ]] || set +f
      fi
      ;;
    4)
      _tabrake_directories
      ;;
    1 | 129 | 1[3-9][0-9] | 2[0-9][0-9])
      # The project's files could not be read or decoded. Composer's own
      # would fail on them too, after starting PHP, and would read a file
      # without end where tabrake stopped at once (a link to
      # /proc/self/pagemap): nothing is offered. The same where a signal
      # ended tabrake (memory ran out): what stopped it may stop PHP too.
      ;;
    *)
      _tabrake_own_reply "$@"
      # Names tabrake printed with the hand-over are not to be offered
      # (what composer.json requires, after require).
      [[ -n $out ]] && _tabrake_drop_withheld "$out"
      ;;
  esac
  return 0
}

# Drops from COMPREPLY every name of $1, one a line, which tabrake printed
# in lower case; Composer holds package names in lower case too.
_tabrake_drop_withheld() {
  local -A withheld=()
  local name
  local -a kept=()
  while IFS= read -r name; do
    [[ -n $name ]] && withheld[$name]=1
  done <<<"$1"
  for name in "${COMPREPLY[@]}"; do
    [[ -n $name && -n ${withheld[${name,,}]-} ]] || kept+=("$name")
  done
  COMPREPLY=("${kept[@]}")
}

# Directories that start with the current word, for -d and --working-dir:
# bash-completion's own when it is loaded.
_tabrake_directories() {
  # The word up to the cursor, as bash splits it (after "=" of
  # --working-dir=).
  local cur=${COMP_WORDS[COMP_CWORD]} lead=${COMP_LINE:0:COMP_POINT}
  local n=${#cur}
  while ((n > 0)) && [[ $lead != *"${cur:0:n}" ]]; do ((n--)); done
  cur=${cur:0:n}
  if declare -F _filedir &>/dev/null; then
    _filedir -d
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
}

# A Composer completion registered before this file was read is the one to
# fall back on; so is a php completion.
_tabrake_keep_own
complete -F _tabrake_composer composer composer.phar
_tabrake_keep_php_own
[[ -n ${_tabrake_php_own-} ]] && _tabrake_php_loaded=1
complete -F _tabrake_php php
