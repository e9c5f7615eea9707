# Run at the end of an install (install(SCRIPT)): for each shell whose
# files went where that shell does not look, the one line its start-up file
# needs, as a message. Where the shell is installed it is asked where it
# looks (fish's data folder, zsh's fpath); where it is not, the folders
# its packages use are assumed (/usr's, and zsh's /usr/local's too).
# Reads TABRAKE_MESSAGE_DATADIR (share, or an absolute folder) and
# TABRAKE_ZSH_FUNCTIONS (the zsh folder's name), set before it.

set(datadir ${TABRAKE_MESSAGE_DATADIR})
if(NOT IS_ABSOLUTE ${datadir})
  set(datadir ${CMAKE_INSTALL_PREFIX}/${datadir})
endif()

# fish: the vendor_completions.d beside its own completions; others only
# where XDG_DATA_DIRS names them.
set(fish_dir ${datadir}/fish)
find_program(TABRAKE_FISH fish NO_CACHE)
if(TABRAKE_FISH)
  execute_process(COMMAND ${TABRAKE_FISH} --no-config -c "echo $__fish_data_dir"
    OUTPUT_VARIABLE fish_looks OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET TIMEOUT 10)
else()
  set(fish_looks /usr/share/fish)
endif()
if(NOT fish_dir STREQUAL fish_looks)
  message(STATUS "fish does not read ${fish_dir}/vendor_completions.d "
    "unless XDG_DATA_DIRS names ${datadir}; otherwise add this line to "
    "~/.config/fish/config.fish: source ${datadir}/tabrake/tabrake.fish")
endif()

# zsh: a folder of its fpath.
set(zsh_dir ${datadir}/zsh/${TABRAKE_ZSH_FUNCTIONS})
find_program(TABRAKE_ZSH zsh NO_CACHE)
if(TABRAKE_ZSH)
  execute_process(COMMAND ${TABRAKE_ZSH} -fc "print -l -- \$fpath"
    OUTPUT_VARIABLE zsh_looks OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET TIMEOUT 10)
  string(REPLACE "\n" ";" zsh_looks "${zsh_looks}")
else()
  set(zsh_looks /usr/local/share/zsh/site-functions
    /usr/share/zsh/vendor-completions /usr/share/zsh/site-functions)
endif()
list(FIND zsh_looks ${zsh_dir} zsh_found)
if(zsh_found EQUAL -1)
  message(STATUS "zsh's fpath does not hold ${zsh_dir}; add this line to "
    "~/.zshrc, after compinit if it runs there: "
    "source ${datadir}/tabrake/tabrake.zsh")
endif()
