# Bash completion of Composer package names by tabrake.
#
# Load it with `source /usr/share/tabrake/tabrake.bash`, or let
# bash-completion's on-demand loader find it: installed as
# bash-completion/completions/composer (and composer.phar), it is read the
# first time `composer` is completed. Either way it replaces any other
# completion for `composer` and `composer.phar`.
#
# The plain form, `complete -C tabrake composer`, works too, but tabrake
# never sees an empty word: after `composer update php ` it takes "php" as
# the word and bash would insert it a second time. The function below offers
# nothing for an empty word unless that word follows "update", where tabrake
# lists every name.

_tabrake_composer() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= line
  if ((COMP_CWORD > 0)); then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  COMPREPLY=()
  if [[ -z $cur && $prev != update ]]; then
    return 0
  fi
  # One candidate per line, kept whole: a name may hold blanks or glob
  # characters, so neither word splitting nor pathname expansion may touch it.
  while IFS= read -r line; do
    COMPREPLY+=("$line")
  done < <(COMP_LINE=$COMP_LINE COMP_POINT=$COMP_POINT command tabrake 2>/dev/null)
  # A lone candidate goes onto the command line as it stands; quote it so
  # that a name with a blank stays one word.
  if ((${#COMPREPLY[@]} == 1)); then
    printf -v 'COMPREPLY[0]' %q "${COMPREPLY[0]}"
  fi
  return 0
}

complete -F _tabrake_composer composer composer.phar
