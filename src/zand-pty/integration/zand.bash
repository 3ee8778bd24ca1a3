# zand shell integration for bash, read instead of ~/.bashrc (--rcfile): it
# reads the user's startup files, then marks prompts (OSC 133 A and B),
# commands (C with the command line, D with the exit status) and the working
# folder (OSC 7) for the terminal. It never changes what the shell does with
# commands.

_zand_prompt=${ZAND_PROMPT-1}
unset ZAND_PROMPT
# The nonce stays in this shell only: commands it runs never see it.
_zand_nonce=${ZAND_NONCE-}
unset ZAND_NONCE

if [[ -n ${ZAND_BASH_LOGIN+set} ]]; then
  # The editor asked for a login shell: read what bash -l would read.
  unset ZAND_BASH_LOGIN
  [[ -r /etc/profile ]] && . /etc/profile
  for _zand_file in ~/.bash_profile ~/.bash_login ~/.profile; do
    if [[ -r $_zand_file ]]; then
      . "$_zand_file"
      break
    fi
  done
  unset _zand_file
else
  [[ -r ~/.bashrc ]] && . ~/.bashrc
fi

if [[ -z ${_zand_hooked-} ]]; then
_zand_hooked=1
_zand_running=
_zand_at_prompt=
_zand_last=0
_zand_git=
_zand_mark=

# The number of the newest history entry into _zand_history_number, its text
# into _zand_history_text (both empty without history).
_zand_read_history() {
  local entry
  entry=$(HISTTIMEFORMAT= builtin history 1)
  _zand_history_number=
  _zand_history_text=
  if [[ $entry =~ ^[[:space:]]*([0-9]+)[*[:space:]][[:space:]](.*)$ ]]; then
    _zand_history_number=${BASH_REMATCH[1]}
    _zand_history_text=${BASH_REMATCH[2]}
  fi
}
_zand_read_history
_zand_history_seen=$_zand_history_number

# Percent-encodes $1 byte by byte into _zand_url.
_zand_urlencode() {
  local LC_ALL=C
  local input=$1 out= c n i
  for (( i = 0; i < ${#input}; i++ )); do
    c=${input:i:1}
    case $c in
      [A-Za-z0-9/._~-]) out+=$c ;;
      *)
        printf -v n '%d' "'$c"
        printf -v c '%%%02X' $(( n & 255 ))
        out+=$c
        ;;
    esac
  done
  _zand_url=$out
}

# The Git branch of the prompt, read from .git/HEAD without starting git.
_zand_git_branch() {
  _zand_git=
  local dir=$PWD head= line= name gitdir
  while :; do
    if [[ -f $dir/.git/HEAD ]]; then
      head=$dir/.git/HEAD
      break
    fi
    if [[ -f $dir/.git ]]; then
      line=
      IFS= read -r line < "$dir/.git"
      if [[ $line == 'gitdir: '* ]]; then
        gitdir=${line#gitdir: }
        [[ $gitdir == /* ]] || gitdir=$dir/$gitdir
        head=$gitdir/HEAD
        break
      fi
    fi
    [[ $dir == / || -z $dir ]] && return
    dir=${dir%/*}
    [[ -z $dir ]] && dir=/
  done
  line=
  IFS= read -r line < "$head" 2>/dev/null || [[ -n $line ]] || return
  if [[ $line == 'ref: refs/heads/'* ]]; then
    name=${line#ref: refs/heads/}
  else
    name=${line:0:7}
  fi
  _zand_git=$' \001\e[35m\002'"$name"$'\001\e[0m\002'
}

_zand_default_prompt=
if [[ $_zand_prompt != 0 ]]; then
  for _zand_ps1 in \
    '\h:\W \u\$ ' \
    '\s-\v\$ ' \
    '${debian_chroot:+($debian_chroot)}\u@\h:\w\$ ' \
    '${debian_chroot:+($debian_chroot)}\[\033[01;32m\]\u@\h\[\033[00m\]:\[\033[01;34m\]\w\[\033[00m\]\$ ' \
    '[\u@\h \W]\$ ' \
    '[\u@\h \W]\\$ '; do
    if [[ $PS1 == "$_zand_ps1" ]]; then
      _zand_default_prompt=1
      PS1='\[\e[1;34m\]\w\[\e[0m\]${_zand_git} ${_zand_mark} '
      export CLICOLOR=1
      break
    fi
  done
  unset _zand_ps1
fi

# First in PROMPT_COMMAND: keeps the command's status for everything after.
_zand_prompt_start() {
  _zand_last=$?
  _zand_at_prompt=
  return $_zand_last
}

# Last in PROMPT_COMMAND: ends the command, starts the prompt.
_zand_prompt_end() {
  if [[ -n $_zand_running ]]; then
    printf '\e]133;D;%s\a' "$_zand_last"
    _zand_running=
  fi
  if [[ -n $_zand_default_prompt ]]; then
    _zand_git_branch
    if [[ $_zand_last == 0 ]]; then
      _zand_mark=$'\001\e[32m\002❯\001\e[0m\002'
    else
      _zand_mark=$'\001\e[31m\002❯\001\e[0m\002'
    fi
  fi
  _zand_urlencode "$PWD"
  printf '\e]7;file://%s%s\a\e]133;A\a' "$HOSTNAME" "$_zand_url"
  # Prompt themes rewrite PS1; the end of the prompt stays marked.
  if [[ $PS1 != *'\[\e]133;B\a\]'* ]]; then
    PS1+='\[\e]133;B\a\]'
  fi
  _zand_at_prompt=1
  return $_zand_last
}

if (( BASH_VERSINFO[0] > 5 || (BASH_VERSINFO[0] == 5 && BASH_VERSINFO[1] >= 1) )) &&
  [[ -n ${PROMPT_COMMAND+set} && ${PROMPT_COMMAND@a} == *a* ]]; then
  PROMPT_COMMAND=(_zand_prompt_start "${PROMPT_COMMAND[@]}" _zand_prompt_end)
else
  PROMPT_COMMAND=$'_zand_prompt_start\n'"${PROMPT_COMMAND-}"$'\n_zand_prompt_end'
fi

# Runs before every simple command; acts on the first one after a prompt.
# Its last argument is the user's $_, so $_ keeps its value. It returns 0:
# under extdebug anything else would skip the user's command.
_zand_preexec() {
  [[ -n $_zand_at_prompt ]] || return 0
  # An empty or interrupted line runs PROMPT_COMMAND straight away.
  [[ $BASH_COMMAND == _zand_prompt_start ]] && return 0
  _zand_at_prompt=
  local command=$BASH_COMMAND
  _zand_read_history
  if [[ -n $_zand_history_number && $_zand_history_number != "$_zand_history_seen" ]]; then
    _zand_history_seen=$_zand_history_number
    command=$_zand_history_text
  fi
  _zand_urlencode "$command"
  printf '\e]133;C;nonce=%s;cmdline_url=%s\a' "$_zand_nonce" "$_zand_url"
  _zand_running=1
  return 0
}

if [[ -z $(trap -p DEBUG) ]]; then
  trap '_zand_preexec "$_"' DEBUG
fi
fi
