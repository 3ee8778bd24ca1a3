# zand shell integration for zsh: marks prompts (OSC 133 A and B), commands
# (C with the command line, D with the exit status) and the working folder
# (OSC 7) for the terminal. It never changes what the shell does with commands.

(( ${+_zand_hooked} )) && return
typeset -g _zand_hooked=1
typeset -g _zand_running=
typeset -g _zand_dir=${${(%):-%x}:A:h}
typeset -g _zand_git=
(( ${+_zand_prompt} )) || typeset -g _zand_prompt=1

# Percent-encodes $1 byte by byte into REPLY.
_zand_urlencode() {
  emulate -L zsh
  setopt no_multibyte
  local LC_ALL=C
  local input=$1 out= c hex
  local -i i
  for (( i = 1; i <= ${#input}; i++ )); do
    c=${input[i]}
    case $c in
      [A-Za-z0-9/._~-]) out+=$c ;;
      *) printf -v hex '%%%02X' $(( #c & 255 )); out+=$hex ;;
    esac
  done
  REPLY=$out
}

_zand_precmd() {
  local ret=$?
  if [[ -n $_zand_running ]]; then
    printf '\e]133;D;%s\a' $ret
    _zand_running=
  fi
  _zand_urlencode $PWD
  printf '\e]7;file://%s%s\a\e]133;A;redraw=1\a' "$HOST" "$REPLY"
  # Prompt themes rewrite PS1; the end of the prompt stays marked.
  if [[ $PS1 != *$'\e]133;B\a'* ]]; then
    PS1+=$'%{\e]133;B\a%}'
  fi
  return $ret
}

_zand_preexec() {
  local ret=$?
  _zand_urlencode $1
  printf '\e]133;C;nonce=%s;cmdline_url=%s\a' "$_zand_nonce" "$REPLY"
  _zand_running=1
  return $ret
}

# The Git branch of the prompt, read from .git/HEAD without starting git.
_zand_git_branch() {
  local ret=$?
  _zand_git=
  local dir=$PWD head= line= name
  while :; do
    if [[ -f $dir/.git/HEAD ]]; then
      head=$dir/.git/HEAD
      break
    fi
    if [[ -f $dir/.git ]]; then
      line=
      IFS= read -r line < $dir/.git
      if [[ $line == 'gitdir: '* ]]; then
        local gitdir=${line#gitdir: }
        [[ $gitdir == /* ]] || gitdir=$dir/$gitdir
        head=$gitdir/HEAD
        break
      fi
    fi
    [[ $dir == / || -z $dir ]] && return $ret
    dir=${dir:h}
  done
  line=
  IFS= read -r line < $head 2>/dev/null || [[ -n $line ]] || return $ret
  if [[ $line == 'ref: refs/heads/'* ]]; then
    name=${line#ref: refs/heads/}
  else
    name=${line[1,7]}
  fi
  _zand_git=" %F{5}${name//\%/%%}%f"
  return $ret
}

_zand_default_prompt() {
  [[ $_zand_prompt == 0 ]] && return
  [[ $PS1 == '%n@%m %1~ %# ' || $PS1 == '%m%# ' ]] || return
  setopt prompt_subst
  PS1='%F{4}%B%(4~|…/%3~|%~)%b%f${_zand_git} %(?.%F{2}.%F{1})❯%f '
  precmd_functions=(_zand_git_branch $precmd_functions)
  export CLICOLOR=1
  if (( ! ${+functions[compdef]} )); then
    autoload -Uz compinit
    compinit -i -d $_zand_dir/zcompdump
  fi
  zstyle ':completion:*' menu select
  zstyle ':completion:*' matcher-list 'm:{a-zA-Z}={A-Za-z}'
}

# Installed late: the first prompt puts our hooks after the ones the user's
# startup files added (prompt themes), so theirs run first.
_zand_install() {
  local ret=$?
  precmd_functions=(${precmd_functions:#_zand_install} _zand_precmd)
  _zand_default_prompt
  [[ ${precmd_functions[1]} == _zand_git_branch ]] && _zand_git_branch
  preexec_functions+=(_zand_preexec)
  _zand_return $ret
  _zand_precmd
}

_zand_return() {
  return $1
}

typeset -ga precmd_functions preexec_functions
precmd_functions+=(_zand_install)
