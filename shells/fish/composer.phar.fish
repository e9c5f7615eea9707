# Fish completion for composer.phar: that of composer (composer.fish beside
# this file), which fish loads when it completes the wrapped command.
complete -c composer.phar --wraps composer
